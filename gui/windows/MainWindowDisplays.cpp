// The commands of the panel's tool windows: the charts and report windows of
// the "Display" menu, the "Data Sampling..." window, and the statistics run
// of "Ctrl" > "Statistics" (also started and stopped from the statistics
// window's own menu).

#include <QMenu>

#include "gui/app/OnUiThread.h"
#include "gui/app/UserMessages.h"
#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/DistributionWindow.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/NeedleWindow.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/StatusWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "presentation/CommandRules.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

// The commands that show a tool window: enabled while connected.
constexpr FrameCommand kShowCommands[] = {
    FrameCommand::ShowHistogram,      FrameCommand::HistogramButton,  FrameCommand::ShowNeedle,
    FrameCommand::NeedleButton,       FrameCommand::ShowStatus,       FrameCommand::StatusButton,
    FrameCommand::ShowStatistics,     FrameCommand::StatisticsButton, FrameCommand::ShowDataSampling,
    FrameCommand::DataSamplingButton, FrameCommand::ShowDistribution};

}  // namespace

void MainWindow::AddDisplayItems(QMenu* display) {
    connect(AddCommand(display, FrameCommand::ShowHistogram, QStringLiteral("Histogram")), &QAction::triggered, this,
            [this] { Panel().TimeGraph().Show(true); });
    connect(AddCommand(display, FrameCommand::ShowNeedle, QStringLiteral("Tuning Needle")), &QAction::triggered, this,
            [this] { Panel().Needle().Show(true); });
    connect(AddCommand(display, FrameCommand::ShowStatus, QStringLiteral("Status")), &QAction::triggered, this,
            [this] { ShowStatus(true); });
    connect(AddCommand(display, FrameCommand::ShowStatistics, QStringLiteral("Statistics")), &QAction::triggered, this,
            [this] { Panel().Statistics().Show(true); });
    display->addSeparator();
    connect(AddCommand(display, FrameCommand::ShowDistribution, QStringLiteral("Distribution")), &QAction::triggered,
            this, [this] { Panel().Distribution().Show(true); });
    AddReportItem(display);
    connect(display, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::AddDataSamplingItem(QMenu* settings) {
    connect(AddCommand(settings, FrameCommand::ShowDataSampling, QStringLiteral("Data Sampling...")),
            &QAction::triggered, this, [this] { Panel().DataSampling().Show(true); });
}

void MainWindow::AddStatisticsItems(QMenu* ctrl) {
    QMenu* statistics = ctrl->addMenu(QStringLiteral("Statistics"));
    const auto add = [&](SettingsCommand command, void (MainWindow::*run)()) {
        connect(AddCommand(statistics, command, FromUiText(Describe(command).caption)), &QAction::triggered, this, run);
    };
    add(SettingsCommand::StartStatistics, &MainWindow::StartStatistics);
    add(SettingsCommand::StopStatistics, &MainWindow::StopStatistics);
    connect(statistics, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::UpdateDisplayCommands(const DeviceState& state, bool connected, bool canTalk) {
    for (FrameCommand command : kShowCommands) Action(command)->setEnabled(connected);
    // "Status" asks the meter first.
    Action(FrameCommand::ShowStatus)->setEnabled(canTalk);
    const bool canStart = Describe(SettingsCommand::StartStatistics).rule(state, connected, false).enabled;
    Action(SettingsCommand::StartStatistics)->setEnabled(canStart);
    Panel().Statistics().StartAction()->setEnabled(canStart);
}

void MainWindow::ShowStatus(bool askMeterFirst) {
    // The window of the panel asked for, wherever the focus is when the
    // meter answers.
    const auto show = [&status = Panel().StatusReport()] {
        status.Refresh();
        status.Show(true);
    };
    if (!askMeterFirst) return show();
    // The window shows once the meter has answered; a failed query has told
    // the user itself, and the window shows what is known.
    (void)Session().QueryDevice(OnUiThread<void>(this, [this, show](const Status&) {
        show();
        UpdateCommandStates();
    }));
    UpdateCommandStates();
}

void MainWindow::StartStatistics() {
    if (!Session().IsConnected()) return;
    Session().StartStatistics();
    Panel().Statistics().Refresh();
}

// The run ends and its figures come to the front; the window's place in the
// layout (shown or not) is left as the user set it.
void MainWindow::StopStatistics() {
    Session().StopStatistics();
    Panel().Statistics().Refresh();
    Panel().Statistics().showNormal();
    Panel().Statistics().raise();
}

}  // namespace corvane
