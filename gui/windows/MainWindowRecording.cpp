// The frame's recording commands of "Ctrl" > "Acquire Data": Start Saving Raw
// Data, Stat or Both into a data file the user picks, and Stop Saving.
// Recordings always append: the file dialog never asks about replacing a
// file, since nothing in it is lost. A file that is not a regular one is
// refused with a message that names it. The dialog proposes a dated name in
// the folder used last; the item of the kind recording is checked; a new
// recording that replaces a running one says so.

#include <ctime>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>

#include "gui/app/UserMessages.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "measure/AcquisitionEngine.h"
#include "measure/RecordingKind.h"
#include "presentation/CommandRules.h"
#include "presentation/DataFileName.h"
#include "presentation/RecordingPane.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

QString AskDataFile(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent, QString(), proposed, QStringLiteral("Data (*.dat)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

RecordingKind KindOf(const RecordingStart& start) {
    if (start.saveRaw && start.saveStatistics) return RecordingKind::Both;
    return start.saveRaw ? RecordingKind::Raw : RecordingKind::Statistics;
}

// The start command whose kind is recording now.
bool IsRecordingKind(const RecordingStart& start, const EngineSnapshot& snapshot) {
    return snapshot.Recording() && start.saveRaw == (snapshot.acquisition.saveRaw != 0) &&
           start.saveStatistics == (snapshot.acquisition.saveStatistics != 0);
}

QString DatedNameNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return QString::fromStdString(DatedDataFileName(local));
}

}  // namespace

void MainWindow::AddRecordingItems(QMenu* ctrl) {
    QMenu* acquire = ctrl->addMenu(QStringLiteral("Acquire Data"));
    for (SettingsCommand command : CommandsOf(CommandGroup::Recording)) {
        QAction* action = AddCommand(acquire, command, FromUiText(Describe(command).caption));
        action->setCheckable(Describe(command).checkable);
        connect(action, &QAction::triggered, this, [this, command] { RunRecordingCommand(command); });
    }
    connect(acquire, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::UpdateRecordingCommands(const DeviceState& state, bool connected) {
    const EngineSnapshot snapshot = Session().Snapshot();
    for (SettingsCommand command : CommandsOf(CommandGroup::Recording)) {
        QAction* action = Action(command);
        action->setEnabled(Describe(command).rule(state, connected, false).enabled);
        if (const std::optional<RecordingStart>& start = Describe(command).recordingStart)
            action->setChecked(IsRecordingKind(*start, snapshot));
    }
}

void MainWindow::SetDataFileChooser(std::function<QString(const QString& proposed)> chooser) {
    dataFileChooser_ = std::move(chooser);
}

QString MainWindow::ProposedDataFile() const {
    const QString folder = lastDataFolder_.isEmpty() ? QDir::homePath() : lastDataFolder_;
    return QDir(folder).filePath(DatedNameNow());
}

// The pane follows the recording; its end says what was saved where, in the
// status bar, however it ended ("Stop Saving", the last period, a new
// recording, a loaded layout).
void MainWindow::FollowRecording(const EngineSnapshot& snapshot) {
    const QString path = QString::fromStdString(snapshot.acquisition.filePath);
    std::optional<QString>& shown = Panel().Connection().recordingShown;
    if (snapshot.Recording()) {
        panes_[4]->setToolTip(path);
        shown = path;
        return;
    }
    panes_[4]->setToolTip(QString());
    if (!shown) return;
    // The engine keeps the ended recording's count until the next one starts.
    statusBar()->showMessage(
        QString::fromStdString(RecordingSavedText(snapshot.recording.lines, shown->toStdString())));
    shown.reset();
}

void MainWindow::RunRecordingCommand(SettingsCommand command) {
    MeterSession& session = Session();
    if (command == SettingsCommand::StopSaving) {
        session.StopRecording();
    } else if (const std::optional<RecordingStart>& start = Describe(command).recordingStart) {
        const QString proposed = ProposedDataFile();
        const QString path = dataFileChooser_ ? dataFileChooser_(proposed) : AskDataFile(nullptr, proposed);
        if (path.isEmpty()) return;  // cancelled: nothing changes
        const EngineSnapshot before = session.Snapshot();
        const Status started = session.StartRecording(path.toStdString(), KindOf(*start));
        // Not a regular file (a FIFO, a device): refused, and nothing starts.
        if (!started.ok()) {
            parts_.messages.Warning(this, FromMessageText(started.error().text));
        } else {
            lastDataFolder_ = QFileInfo(path).absolutePath();
            if (before.Recording()) {
                Panel().Connection().recordingShown.reset();  // told here, not as an end
                parts_.messages.Message(this, QString::fromStdString(RecordingReplacedText(before.acquisition.filePath,
                                                                                           path.toStdString())));
            }
        }
    }
    UpdateCommandStates();
}

}  // namespace corvane
