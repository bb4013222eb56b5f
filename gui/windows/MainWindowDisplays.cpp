// The frame's tool windows: the report windows of the "Display" menu, the
// "Data Sampling..." window, and the statistics run of "Ctrl" > "Statistics"
// (also started and stopped from the statistics window's own menu).

#include <QMenu>

#include "gui/app/UserMessages.h"
#include "gui/app/WaitCursor.h"
#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/StatusWindow.h"
#include "measure/AcquisitionEngine.h"
#include "session/MeterSession.h"
#include "ui/CommandRules.h"

namespace corvane {
namespace {

namespace id = frame_command;

// The commands that show a tool window: enabled while connected.
constexpr int kShowCommands[] = {id::kShowStatus,       id::kStatusButton,     id::kShowStatistics,
                                 id::kStatisticsButton, id::kShowDataSampling, id::kDataSamplingButton};

}  // namespace

void MainWindow::CreateToolWindows() {
    statisticsWindow_ = std::make_unique<StatisticsWindow>(parts_.session.Engine());
    statusWindow_ = std::make_unique<StatusWindow>(parts_.session);
    dataSamplingWindow_ = std::make_unique<DataSamplingWindow>(parts_.session.Engine());
    connect(statisticsWindow_.get(), &StatisticsWindow::startRequested, this, &MainWindow::StartStatistics);
    connect(statisticsWindow_.get(), &StatisticsWindow::stopRequested, this, &MainWindow::StopStatistics);
    for (ToolWindow* window :
         std::initializer_list<ToolWindow*>{statisticsWindow_.get(), statusWindow_.get(), dataSamplingWindow_.get()}) {
        AddToolWindow(window);
    }
}

void MainWindow::AddDisplayItems(QMenu* display) {
    connect(AddCommand(display, id::kShowStatus, QStringLiteral("Status")), &QAction::triggered, this,
            [this] { ShowStatus(true); });
    connect(AddCommand(display, id::kShowStatistics, QStringLiteral("Statistics")), &QAction::triggered, this,
            [this] { statisticsWindow_->Show(true); });
    connect(display, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::AddDataSamplingItem(QMenu* settings) {
    connect(AddCommand(settings, id::kShowDataSampling, QStringLiteral("Data Sampling...")), &QAction::triggered, this,
            [this] { dataSamplingWindow_->Show(true); });
}

void MainWindow::AddStatisticsItems(QMenu* ctrl) {
    QMenu* statistics = ctrl->addMenu(QStringLiteral("Statistics"));
    for (int commandId : {settings_command::kStartStatistics, settings_command::kStopStatistics}) {
        const SettingsCommandInfo* info = FindSettingsCommand(commandId);
        QAction* action = AddCommand(statistics, commandId, FromUiText(info->menuText));
        if (commandId == settings_command::kStartStatistics) {
            connect(action, &QAction::triggered, this, &MainWindow::StartStatistics);
        } else {
            connect(action, &QAction::triggered, this, &MainWindow::StopStatistics);
        }
    }
    connect(statistics, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::UpdateDisplayCommands(const DeviceState& state, bool connected) {
    for (int commandId : kShowCommands) Action(commandId)->setEnabled(connected);
    const bool canStart = RuleFor(settings_command::kStartStatistics, state, connected, false).enabled;
    Action(settings_command::kStartStatistics)->setEnabled(canStart);
    statisticsWindow_->StartAction()->setEnabled(canStart);
}

void MainWindow::ShowStatus(bool askMeterFirst) {
    if (askMeterFirst) {
        WaitCursor wait;
        // A failed query has told the user itself; the window shows what is known.
        (void)parts_.session.QueryDevice();
    }
    statusWindow_->Refresh();
    statusWindow_->Show(true);
}

void MainWindow::StartStatistics() {
    if (!parts_.session.IsConnected()) return;
    parts_.session.Engine().StartStatistics();
    statisticsWindow_->Refresh();
}

// The run ends and its figures come to the front; the window's place in the
// layout (shown or not) is left as the user set it.
void MainWindow::StopStatistics() {
    parts_.session.Engine().StopStatistics();
    statisticsWindow_->Refresh();
    statisticsWindow_->showNormal();
    statisticsWindow_->raise();
}

}  // namespace corvane
