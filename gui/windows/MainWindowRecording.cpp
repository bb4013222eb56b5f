// The frame's recording commands of "Ctrl" > "Acquire Data": Start Saving Raw
// Data, Stat or Both into a data file the user picks, and Stop Saving.
// Recordings always append: the file dialog never asks about replacing a
// file, since nothing in it is lost. A file that is not a regular one is
// refused with a message that names it.

#include <QFileDialog>
#include <QMenu>

#include "gui/app/UserMessages.h"
#include "gui/windows/MainWindow.h"
#include "measure/AcquisitionEngine.h"
#include "measure/RecordingKind.h"
#include "presentation/CommandRules.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

QString AskDataFile(QWidget* parent) {
    QFileDialog dialog(parent, QString(), QString(), QStringLiteral("Data (*.dat)"));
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

}  // namespace

void MainWindow::AddRecordingItems(QMenu* ctrl) {
    QMenu* acquire = ctrl->addMenu(QStringLiteral("Acquire Data"));
    for (SettingsCommand command : CommandsOf(CommandGroup::Recording)) {
        QAction* action = AddCommand(acquire, command, FromUiText(Describe(command).caption));
        connect(action, &QAction::triggered, this, [this, command] { RunRecordingCommand(command); });
    }
    connect(acquire, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::UpdateRecordingCommands(const DeviceState& state, bool connected) {
    for (SettingsCommand command : CommandsOf(CommandGroup::Recording))
        Action(command)->setEnabled(Describe(command).rule(state, connected, false).enabled);
}

void MainWindow::SetDataFileChooser(std::function<QString()> chooser) { dataFileChooser_ = std::move(chooser); }

void MainWindow::RunRecordingCommand(SettingsCommand command) {
    MeterSession& session = Session();
    if (command == SettingsCommand::StopSaving) {
        session.StopRecording();
    } else if (const std::optional<RecordingStart>& start = Describe(command).recordingStart) {
        const QString path = dataFileChooser_ ? dataFileChooser_() : AskDataFile(nullptr);
        if (path.isEmpty()) return;  // cancelled: nothing changes
        const Status started = session.StartRecording(path.toStdString(), KindOf(*start));
        // Not a regular file (a FIFO, a device): refused, and nothing starts.
        if (!started.ok()) parts_.messages.Warning(this, FromMessageText(started.error().text));
    }
    UpdateCommandStates();
}

}  // namespace corvane
