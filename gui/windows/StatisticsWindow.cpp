#include "gui/windows/StatisticsWindow.h"

#include <QMenuBar>

#include "measure/AcquisitionEngine.h"
#include "measure/WindowReports.h"

namespace corvane {

StatisticsWindow::StatisticsWindow(AcquisitionEngine& engine)
    : TextWindow(QStringLiteral("Statistics")), engine_(engine) {
    QMenu* statistics = MenuBar()->addMenu(QStringLiteral("Statistics"));
    startAction_ = statistics->addAction(QStringLiteral("Start"));
    connect(startAction_, &QAction::triggered, this, &StatisticsWindow::startRequested);
    connect(statistics->addAction(QStringLiteral("Stop")), &QAction::triggered, this, &StatisticsWindow::stopRequested);
    Refresh();
}

std::string StatisticsWindow::BuildReport() { return StatisticsReport(engine_.RefreshStatisticsProgress()); }

}  // namespace corvane
