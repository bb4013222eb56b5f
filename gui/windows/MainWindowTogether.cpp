// What the window's meters tell together: the derived readings of "Display"
// > "Derived Reading..." (each a view of its own among the meters' views),
// the "All Meters" graph of every meter's and derived reading's curve, and
// the combined recording of "Ctrl" > "Combined Recording...", one file
// of every meter's readings on a common clock. Both follow the meters'
// readings through one LatestReadings and one CombinedRecording, listeners
// only: each meter keeps its own session.

#include <algorithm>
#include <ctime>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QStatusBar>

#include "files/CombinedFileFormat.h"
#include "gui/app/UserMessages.h"
#include "gui/app/WindowNotifier.h"
#include "gui/dialogs/DerivedReadingDialog.h"
#include "gui/windows/DerivedView.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/TogetherGraphWindow.h"
#include "presentation/DataFileName.h"
#include "presentation/DerivedText.h"
#include "presentation/MeterName.h"
#include "presentation/RecordingPane.h"
#include "session/CombinedRecording.h"
#include "session/LatestReadings.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

// Save dialog for the combined CSV; a name typed without a suffix gets ".csv". A cancel, or no
// file chosen, returns an empty string, which CombinedRecordingFromMenu takes as doing nothing.
QString AskCombinedFile(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent, QStringLiteral("Combined Recording"), proposed, QStringLiteral("CSV (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// "corvane-20261216-103102.csv": the data files' dated name, as CSV.
QString DatedCombinedName() {
    // localtime_r fills the caller's own std::tm, so nothing is shared with other callers.
    // QFileInfo then keeps only the name's stem without folder or last suffix, and ".csv" is put
    // in its place.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return QFileInfo(QString::fromStdString(DatedDataFileName(local))).completeBaseName() + QStringLiteral(".csv");
}

}  // namespace

void MainWindow::AddDerivedItems(QMenu* display) {
    display->addSeparator();
    // Shows the All Meters graph window, whose curves come from TogetherCurves.
    AddToolWindowItem(display, FrameCommand::ShowAllMeters, QStringLiteral("All Meters"),
                      [this] { allMeters_->Show(true); });
    connect(AddCommand(display, FrameCommand::AddDerivedReading, QStringLiteral("Derived Reading...")),
            &QAction::triggered, this, &MainWindow::AddDerivedFromMenu);
    connect(AddCommand(display, FrameCommand::RemoveDerivedReadings, QStringLiteral("Remove Derived Readings")),
            &QAction::triggered, this, &MainWindow::ClearDerivedReadings);
}

void MainWindow::AddCombinedRecordingItems(QMenu* ctrl) {
    // Checkable, but UpdateTogetherCommands sets its check from whether the recording runs, not
    // from the user's click.
    QAction* start = AddCommand(ctrl, FrameCommand::StartCombinedRecording, QStringLiteral("Combined Recording..."));
    start->setCheckable(true);
    connect(start, &QAction::triggered, this, &MainWindow::CombinedRecordingFromMenu);
    connect(AddCommand(ctrl, FrameCommand::StopCombinedRecording, QStringLiteral("Stop Combined Recording")),
            &QAction::triggered, this, &MainWindow::StopCombinedRecording);
}

void MainWindow::UpdateTogetherCommands() {
    // A derived reading takes two different meters, so one panel leaves this off; so does a full
    // list of kMaxDerivedReadings or a window that is closing.
    Action(FrameCommand::AddDerivedReading)
        ->setEnabled(panels_.size() > 1 && derived_.size() < kMaxDerivedReadings && !closing_);
    Action(FrameCommand::RemoveDerivedReadings)->setEnabled(!derived_.empty());
    // combined_ stays after a stop, so only Running() tells whether a recording is in progress;
    // start and stop are enabled in turn.
    const bool recording = combined_ != nullptr && combined_->Running();
    Action(FrameCommand::StartCombinedRecording)->setEnabled(!recording && !closing_);
    Action(FrameCommand::StartCombinedRecording)->setChecked(recording);
    Action(FrameCommand::StopCombinedRecording)->setEnabled(recording);
}

// latest_ keeps each followed session's latest reading, which TogetherCurves and DerivedShownAt
// read.
void MainWindow::FollowTogether(MeterSession& session) { latest_->Follow(session); }

// The removed meter's derived readings go; the others keep their meters,
// whose places move up. The combined recording keeps its column, empty from
// now on.
void MainWindow::ForgetTogether(std::size_t index, MeterSession& session) {
    latest_->Forget(session);
    // Derived readings refer to meters by their place in panels_. Example: removing place 1 drops
    // a reading of (1, 2) and turns one of (0, 2) into (0, 1).
    std::erase_if(derived_, [index](const DerivedReading& d) { return d.a == index || d.b == index; });
    for (DerivedReading& d : derived_) {
        if (d.a > index) --d.a;
        if (d.b > index) --d.b;
    }
    for (std::size_t column = 0; column < combinedSessions_.size(); ++column) {
        // Only the column that held this session matches. Its entry becomes null so it never
        // matches again, and the column itself stays in the file.
        if (combinedSessions_[column] != &session) continue;
        combined_->Detach(column);
        combinedSessions_[column] = nullptr;
    }
}

std::vector<std::string> MainWindow::TogetherNames() const {
    std::vector<std::string> serials;
    // Names are in panel order, one for each panel, so names[i] belongs to panels_[i]; derived
    // readings and the combined file's columns rely on that.
    for (const std::unique_ptr<MeterPanel>& panel : panels_) serials.push_back(panel->Session().State().serialNumber);
    return CombinedMeterNames(serials);
}

std::string MainWindow::TogetherUnit(std::size_t index) const {
    // Energy mode 1 reads in joules; any other mode is taken as watts.
    return panels_.at(index)->Session().Snapshot().energyMode == 1 ? "J" : "W";
}

// Each meter's latest reading while it is fresh (two intervals, as a derived
// reading takes it), then the derived readings; a derived reading of watts
// and joules together has no curve.
std::vector<CurveSample> MainWindow::TogetherCurves() const {
    std::vector<CurveSample> curves;
    const std::int64_t now = latest_->Now();
    // togetherInterval_ is counted in the same units as timeMs and latest_->Now(). Example: with
    // an interval of 500, a reading 900 old still counts, while one 1100 old gives the meter a
    // curve with no value.
    const std::int64_t interval = togetherInterval_.count();
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const std::optional<TimedReading> latest = latest_->Latest(panels_[i]->Session());
        std::optional<double> value;
        if (latest && now - latest->timeMs <= 2 * interval) value = latest->value;
        std::string name = MeterName(panels_[i]->Session().State());
        // Without a name from the meter itself, the panel's name is used, which falls back to its
        // port.
        if (name.empty()) name = panels_[i]->MeterName().toStdString();  // the port: a path, plain ASCII
        curves.push_back({std::move(name), TogetherUnit(i), value});
    }
    const std::vector<std::string> names = TogetherNames();
    for (const DerivedReading& d : derived_) {
        // Both meters' units go to DerivedUnit; where it gives no unit, the reading is left out
        // here, while its view still shows it.
        const std::optional<std::string> unit = DerivedUnit(d.kind, TogetherUnit(d.a), TogetherUnit(d.b));
        if (!unit) continue;
        curves.push_back({DerivedName(d.kind, names[d.a], names[d.b]), *unit,
                          DeriveNow(d.kind, latest_->Latest(panels_[d.a]->Session()),
                                    latest_->Latest(panels_[d.b]->Session()), interval, now)});
    }
    return curves;
}

// ---- derived readings -----------------------------------------------------------

void MainWindow::SetDerivedReadingChooser(std::function<std::optional<DerivedReading>()> chooser) {
    // Once set, AddDerivedFromMenu calls this chooser instead of showing the dialog; an empty
    // result means nothing is added.
    derivedChooser_ = std::move(chooser);
}

// A second meter is proposed as B: the one in focus, unless that is the first.
void MainWindow::AddDerivedFromMenu() {
    std::optional<DerivedReading> chosen;
    if (derivedChooser_) {
        chosen = derivedChooser_();
    } else {
        QStringList names;
        for (const std::string& name : TogetherNames()) names << QString::fromStdString(name);
        // The dialog is given the meter names in panel order, so its choices come back as places
        // in panels_.
        DerivedReadingDialog dialog(names, 0, focus_ == 0 ? 1 : focus_, this);
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.Chosen();
    }
    // A cancel adds nothing and says nothing; only a choice that AddDerivedReading refuses gets
    // the warning.
    if (chosen && !AddDerivedReading(*chosen)) {
        parts_.messages.Warning(this, QStringLiteral("A derived reading takes two different meters of the window."));
    }
}

bool MainWindow::AddDerivedReading(const DerivedReading& derived) {
    // Example: with two panels, (0, 2) is refused because place 2 does not exist, and so is (1,
    // 1).
    const bool fits = derived.a < panels_.size() && derived.b < panels_.size() && derived.a != derived.b;
    if (!fits || derived_.size() >= kMaxDerivedReadings) return false;
    derived_.push_back(derived);
    // The panels are arranged anew and the commands' states updated, the same as after
    // ClearDerivedReadings.
    ArrangePanels();
    UpdateCommandStates();
    return true;
}

void MainWindow::ClearDerivedReadings() {
    derived_.clear();
    ArrangePanels();
    UpdateCommandStates();
}

DerivedShown MainWindow::DerivedShownAt(std::size_t index) const {
    // Each view asks by index, so an index past the end gives an empty DerivedShown instead of
    // reading outside derived_.
    if (index >= derived_.size()) return {};
    const DerivedReading& d = derived_[index];
    const std::vector<std::string> names = TogetherNames();
    const std::optional<std::string> unit = DerivedUnit(d.kind, TogetherUnit(d.a), TogetherUnit(d.b));
    std::optional<double> value;
    // Without a common unit there is no value, and FormatDerived gets an empty unit.
    if (unit) {
        value = DeriveNow(d.kind, latest_->Latest(panels_[d.a]->Session()), latest_->Latest(panels_[d.b]->Session()),
                          togetherInterval_.count(), latest_->Now());
    }
    return {QString::fromStdString(DerivedName(d.kind, names[d.a], names[d.b])),
            FormatDerived(d.kind, value, unit.value_or(std::string()))};
}

void MainWindow::AddDerivedViews(QGridLayout& layout, int columns) {
    // Only the list of pointers is emptied here; the views themselves are children of the layout's
    // widget.
    derivedViews_.clear();
    for (std::size_t i = 0; i < derived_.size(); ++i) {
        // The view keeps the index, not the reading, so each time it asks it gets whatever
        // derived_ then holds at that place.
        auto* view = new DerivedView([this, i] { return DerivedShownAt(i); }, layout.parentWidget());
        // Derived views take the cells after the meters', row by row. Example: 3 panels in 2
        // columns put derived reading 0 at row 1, column 1, and reading 1 at row 2, column 0.
        const int cell = static_cast<int>(panels_.size() + i);
        layout.addWidget(view, cell / columns, cell % columns);
        derivedViews_.push_back(view);
    }
}

// ---- the combined recording ---------------------------------------------------

void MainWindow::SetCombinedFileChooser(std::function<QString(const QString& proposed)> chooser) {
    // Once set, this replaces the save dialog: it gets the proposed path and returns the chosen
    // one, or an empty string to cancel.
    combinedFileChooser_ = std::move(chooser);
}

void MainWindow::CombinedRecordingFromMenu() {
    UpdateCommandStates();  // the item is checkable: its check follows the recording, not the click
    if (combined_ != nullptr && combined_->Running()) return;
    // The proposed file is a dated name in the folder of the last combined recording, or the home
    // folder before any.
    const QString folder = lastDataFolder_.isEmpty() ? QDir::homePath() : lastDataFolder_;
    const QString proposed = QDir(folder).filePath(DatedCombinedName());
    const QString path = combinedFileChooser_ ? combinedFileChooser_(proposed) : AskCombinedFile(this, proposed);
    if (path.isEmpty()) return;
    const Status started = StartCombinedRecording(path);
    if (!started.ok()) parts_.messages.Warning(this, FromMessageText(started.error().text));
}

Status MainWindow::StartCombinedRecording(const QString& path) {
    if (combined_ != nullptr && combined_->Running()) {
        return Fail(Failure::CallerMistake, "The combined recording runs already.");
    }
    // The notifier is made once on first use and serves every later recording.
    if (!notifier_) notifier_ = std::make_unique<WindowNotifier>(parts_.messages, this);
    CombinedRecordingOptions options;
    options.interval = togetherInterval_;
    options.derived = derived_;
    // A new recording replaces the stopped one. If it fails to start, it is reset, so Combined()
    // returns null until a recording starts.
    combined_ = std::make_unique<CombinedRecording>(*notifier_, options);
    const std::vector<std::string> names = TogetherNames();
    std::vector<CombinedMeter> meters;
    // Column i of the file is panels_[i]. combinedSessions_ keeps the same order, so
    // ForgetTogether can find the column of a removed meter.
    for (std::size_t i = 0; i < panels_.size(); ++i) meters.push_back({names[i], TogetherUnit(i)});
    const Status started = combined_->Start(path.toStdString(), meters);
    if (!started.ok()) {
        combined_.reset();
        return started;
    }
    combinedSessions_.clear();
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        combined_->Attach(i, panels_[i]->Session());
        combinedSessions_.push_back(&panels_[i]->Session());
    }
    // The folder is remembered only after a successful start and becomes the next proposal.
    lastDataFolder_ = QFileInfo(path).absolutePath();
    statusBar()->showMessage(QStringLiteral("Recording %1 meters to %2").arg(panels_.size()).arg(path), 10000);
    UpdateCommandStates();
    return Success();
}

// Waits for the file a moment at most (the writer's patience): the rows
// still to come are written, and what was saved is said.
void MainWindow::StopCombinedRecording() {
    if (combined_ == nullptr || !combined_->Running()) return;
    // The recording is stopped before its fault, path and row count are read, and combined_ stays
    // so Combined() still shows the finished recording.
    combined_->Stop();
    combinedSessions_.clear();
    const Status fault = combined_->Fault();
    const std::string path = combined_->Path();
    if (!fault.ok()) {
        parts_.messages.Warning(this, FromMessageText(fault.error().text));
    } else {
        statusBar()->showMessage(
            QString::fromStdString(RecordingSavedText(static_cast<std::int64_t>(combined_->Rows()), path)), 10000);
    }
    UpdateCommandStates();
}

// Null before the first start and after a start that failed.
const CombinedRecording* MainWindow::Combined() const { return combined_.get(); }

}  // namespace corvane
