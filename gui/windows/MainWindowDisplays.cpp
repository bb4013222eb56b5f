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
#include "gui/windows/TogetherGraphWindow.h"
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
    AddToolWindowItem(display, FrameCommand::ShowHistogram, QStringLiteral("Histogram"),
                      [this] { Panel().TimeGraph().Show(true); });
    AddToolWindowItem(display, FrameCommand::ShowNeedle, QStringLiteral("Tuning Needle"),
                      [this] { Panel().Needle().Show(true); });
    AddToolWindowItem(display, FrameCommand::ShowStatus, QStringLiteral("Status"), [this] { ShowStatus(true); });
    AddToolWindowItem(display, FrameCommand::ShowStatistics, QStringLiteral("Statistics"),
                      [this] { Panel().Statistics().Show(true); });
    display->addSeparator();
    AddToolWindowItem(display, FrameCommand::ShowDistribution, QStringLiteral("Distribution"),
                      [this] { Panel().Distribution().Show(true); });
    AddReportItem(display);
    connect(display, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::AddDataSamplingItem(QMenu* settings) {
    AddToolWindowItem(settings, FrameCommand::ShowDataSampling, QStringLiteral("Data Sampling..."),
                      [this] { Panel().DataSampling().Show(true); });
}

// A menu item of a tool window is checked while its window is open; choosing
// it shows the window (an open one comes to the front, and stays checked).
void MainWindow::AddToolWindowItem(QMenu* menu, FrameCommand command, const QString& text, std::function<void()> show) {
    QAction* action = AddCommand(menu, command, text);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, show = std::move(show)] {
        show();
        UpdateToolWindowChecks();
    });
}

void MainWindow::UpdateToolWindowChecks() {
    const std::pair<FrameCommand, const QWidget*> items[] = {
        {FrameCommand::ShowHistogram, &Panel().TimeGraph()},
        {FrameCommand::ShowNeedle, &Panel().Needle()},
        {FrameCommand::ShowStatus, &Panel().StatusReport()},
        {FrameCommand::ShowStatistics, &Panel().Statistics()},
        {FrameCommand::ShowDistribution, &Panel().Distribution()},
        {FrameCommand::ShowDataSampling, &Panel().DataSampling()},
        {FrameCommand::ShowAllMeters, allMeters_.get()},
    };
    for (const auto& [command, window] : items) Action(command)->setChecked(window->isVisible());
}

void MainWindow::AddStatisticsItems(QMenu* ctrl) {
    QMenu* statistics = ctrl->addMenu(QStringLiteral("Statistics"));
    const auto add = [&](SettingsCommand command, std::function<void()> run) {
        connect(AddCommand(statistics, command, FromUiText(Describe(command).caption)), &QAction::triggered, this, run);
    };
    add(SettingsCommand::StartStatistics, [this] { StartStatistics(Panel()); });
    add(SettingsCommand::StopStatistics, [this] { StopStatistics(Panel()); });
    connect(statistics, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::UpdateDisplayCommands(const DeviceState& state, bool connected, bool canTalk) {
    for (FrameCommand command : kShowCommands) Action(command)->setEnabled(connected);
    UpdateToolWindowChecks();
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
    // the user itself, and the window shows what is known. A panel removed
    // meanwhile shows nothing (its window is the completion's context).
    (void)Session().QueryDevice(OnUiThread<void>(&Panel().StatusReport(), [this, show](const Status&) {
        show();
        UpdateCommandStates();
    }));
    UpdateCommandStates();
}

void MainWindow::StartStatistics(MeterPanel& panel) {
    if (!panel.Session().IsConnected()) return;
    panel.Session().StartStatistics();
    panel.Statistics().Refresh();
}

// The run ends and its figures come to the front; the window's place in the
// layout (shown or not) is left as the user set it.
void MainWindow::StopStatistics(MeterPanel& panel) {
    panel.Session().StopStatistics();
    panel.Statistics().Refresh();
    panel.Statistics().showNormal();
    panel.Statistics().raise();
}

}  // namespace corvane
