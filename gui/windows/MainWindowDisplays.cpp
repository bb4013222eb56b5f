// The frame's tool windows: the charts and report windows of the "Display"
// menu, the "Data Sampling..." window, and the statistics run of "Ctrl" >
// "Statistics" (also started and stopped from the statistics window's own
// menu).

#include <QMenu>

#include "gui/app/OnUiThread.h"
#include "gui/app/UserMessages.h"
#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/DistributionWindow.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/NeedleWindow.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/StatusWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/WindowPlacement.h"
#include "measure/AcquisitionEngine.h"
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

void MainWindow::CreateToolWindows() {
    needleWindow_ = std::make_unique<NeedleWindow>(parts_.session);
    histogramWindow_ = std::make_unique<TimeGraphWindow>(parts_.session, parts_.messages);
    statisticsWindow_ = std::make_unique<StatisticsWindow>(parts_.session);
    statusWindow_ = std::make_unique<StatusWindow>(parts_.session);
    dataSamplingWindow_ = std::make_unique<DataSamplingWindow>(parts_.session);
    distributionWindow_ = std::make_unique<DistributionWindow>(parts_.session);
    connect(statisticsWindow_.get(), &StatisticsWindow::startRequested, this, &MainWindow::StartStatistics);
    connect(statisticsWindow_.get(), &StatisticsWindow::stopRequested, this, &MainWindow::StopStatistics);
    for (ToolWindow* window : std::initializer_list<ToolWindow*>{
             needleWindow_.get(), histogramWindow_.get(), statisticsWindow_.get(), statusWindow_.get(),
             dataSamplingWindow_.get(), distributionWindow_.get()}) {
        // Until the user places it, each window opens over the frame, a
        // little further down and right than the one before.
        const QPoint offset(40 + 30 * static_cast<int>(toolWindows_.size()),
                            60 + 30 * static_cast<int>(toolWindows_.size()));
        window->SetHome([this, offset] { return place_->Outer().topLeft() + offset; });
        AddToolWindow(window);
    }
    needleWindow_->StartTimer();
}

void MainWindow::AddDisplayItems(QMenu* display) {
    connect(AddCommand(display, FrameCommand::ShowHistogram, QStringLiteral("Histogram")), &QAction::triggered, this,
            [this] { histogramWindow_->Show(true); });
    connect(AddCommand(display, FrameCommand::ShowNeedle, QStringLiteral("Tuning Needle")), &QAction::triggered, this,
            [this] { needleWindow_->Show(true); });
    connect(AddCommand(display, FrameCommand::ShowStatus, QStringLiteral("Status")), &QAction::triggered, this,
            [this] { ShowStatus(true); });
    connect(AddCommand(display, FrameCommand::ShowStatistics, QStringLiteral("Statistics")), &QAction::triggered, this,
            [this] { statisticsWindow_->Show(true); });
    display->addSeparator();
    connect(AddCommand(display, FrameCommand::ShowDistribution, QStringLiteral("Distribution")), &QAction::triggered,
            this, [this] { distributionWindow_->Show(true); });
    AddReportItem(display);
    connect(display, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::AddDataSamplingItem(QMenu* settings) {
    connect(AddCommand(settings, FrameCommand::ShowDataSampling, QStringLiteral("Data Sampling...")),
            &QAction::triggered, this, [this] { dataSamplingWindow_->Show(true); });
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
    statisticsWindow_->StartAction()->setEnabled(canStart);
}

void MainWindow::ShowStatus(bool askMeterFirst) {
    const auto show = [this] {
        statusWindow_->Refresh();
        statusWindow_->Show(true);
    };
    if (!askMeterFirst) return show();
    // The window shows once the meter has answered; a failed query has told
    // the user itself, and the window shows what is known.
    (void)parts_.session.QueryDevice(OnUiThread<void>(this, [this, show](const Status&) {
        show();
        UpdateCommandStates();
    }));
    UpdateCommandStates();
}

void MainWindow::StartStatistics() {
    if (!parts_.session.IsConnected()) return;
    parts_.session.StartStatistics();
    statisticsWindow_->Refresh();
}

// The run ends and its figures come to the front; the window's place in the
// layout (shown or not) is left as the user set it.
void MainWindow::StopStatistics() {
    parts_.session.StopStatistics();
    statisticsWindow_->Refresh();
    statisticsWindow_->showNormal();
    statisticsWindow_->raise();
}

}  // namespace corvane
