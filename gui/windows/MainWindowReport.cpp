// "Display" > "Stability Report...": a data file turned into a stability
// report (an HTML page that opens offline) and shown in the user's browser.
// The report is made on a thread of its own, so a recording of many hours
// never freezes the window; the status bar says it is being made.

#include <memory>

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QStatusBar>
#include <QThread>
#include <QUrl>

#include "gui/app/UserMessages.h"
#include "gui/windows/MainWindow.h"
#include "measure/AcquisitionEngine.h"
#include "report/ReportFile.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

QString ChooseDataFile(QWidget* parent, const QString& proposed) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Stability Report"), proposed,
                                        QStringLiteral("Data (*.dat);;All files (*)"));
}

void OpenInBrowser(const QString& reportPath) { QDesktopServices::openUrl(QUrl::fromLocalFile(reportPath)); }

}  // namespace

void MainWindow::SetReportFileChooser(std::function<QString(const QString&)> chooser) {
    reportFileChooser_ = std::move(chooser);
}

void MainWindow::SetReportOpener(std::function<void(const QString&)> opener) { reportOpener_ = std::move(opener); }

void MainWindow::AddReportItem(QMenu* display) {
    connect(AddCommand(display, FrameCommand::StabilityReport, QStringLiteral("Stability Report...")),
            &QAction::triggered, this, &MainWindow::MakeStabilityReport);
}

void MainWindow::MakeStabilityReport() {
    if (reportInProgress_) return;
    // The current (or last) recording's file is proposed.
    const EngineSnapshot snapshot = Session().Snapshot();
    const QString proposed = QString::fromStdString(snapshot.acquisition.filePath);
    const QString dataFile = reportFileChooser_ ? reportFileChooser_(proposed) : ChooseDataFile(this, proposed);
    if (dataFile.isEmpty()) return;

    ReportOptions options;
    options.unit = snapshot.energyMode != 0 ? "J" : "W";
    auto result = std::make_shared<Result<std::string>>(Fail(Failure::Cancelled, "The report was not made."));
    QThread* worker = QThread::create(
        [result, path = dataFile.toStdString(), options] { *result = WriteStabilityReport(path, options); });
    reportInProgress_ = true;
    Action(FrameCommand::StabilityReport)->setEnabled(false);
    statusBar()->showMessage(QStringLiteral("Making the stability report of %1...").arg(dataFile));
    connect(worker, &QThread::finished, this, [this, worker, result, dataFile] {
        worker->deleteLater();
        reportInProgress_ = false;
        Action(FrameCommand::StabilityReport)->setEnabled(true);
        statusBar()->clearMessage();
        if (!result->ok()) {
            parts_.messages.Warning(
                this,
                QStringLiteral("No stability report of %1:\n%2").arg(dataFile, FromMessageText(result->error().text)));
            return;
        }
        const QString reportPath = QString::fromStdString(result->value());
        statusBar()->showMessage(QStringLiteral("Stability report written to %1").arg(reportPath), 10000);
        if (reportOpener_) {
            reportOpener_(reportPath);
        } else {
            OpenInBrowser(reportPath);
        }
    });
    worker->start();
}

}  // namespace corvane
