/*
 * Builds the "Statistics" window: its Start and Stop only emit signals for the main window to act
 * on, and its report comes from the session's statistics progress.
 */
#include "gui/windows/StatisticsWindow.h"

#include <QMenuBar>

#include "measure/WindowReports.h"
#include "session/MeterSession.h"

namespace corvane {

StatisticsWindow::StatisticsWindow(MeterSession& session)
    : TextWindow(QStringLiteral("Statistics")), session_(session) {
    QMenu* statistics = MenuBar()->addMenu(QStringLiteral("Statistics"));
    startAction_ = statistics->addAction(QStringLiteral("Start"));
    connect(startAction_, &QAction::triggered, this, &StatisticsWindow::startRequested);
    connect(statistics->addAction(QStringLiteral("Stop")), &QAction::triggered, this, &StatisticsWindow::stopRequested);
    // Refreshing here fills the report before the first one-second tick.
    Refresh();
}

std::string StatisticsWindow::BuildReport() { return StatisticsReport(session_.RefreshStatisticsProgress()); }

}  // namespace corvane
