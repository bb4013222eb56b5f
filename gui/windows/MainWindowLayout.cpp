// The frame's settings files of the "Settings" menu: "Save Settings...",
// "Load Settings..." and "Save As Default Layout...", and the default layout
// read at start-up. One 224-byte record holds the frame's rectangle, the
// acquisition engine's block and the five tool windows' blocks in the order
// needle, histogram, statistics, status, data sampling; with several meters
// the files hold a set-up of them (MainWindowSetup.cpp). What the record
// cannot hold is remembered in the user's settings at quit.

#include <cmath>

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QSettings>

#include "files/LayoutRecordFile.h"
#include "files/MeterSetupFile.h"
#include "gui/app/UserMessages.h"
#include "gui/windows/DistributionWindow.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/ToolWindow.h"
#include "gui/windows/WindowPlacement.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

constexpr FrameCommand kLayoutCommands[] = {FrameCommand::SaveDefaultLayout, FrameCommand::SaveSettings,
                                            FrameCommand::LoadSettings};

// The file dialogs: "dat" proposed; saving asks before replacing a file (its
// bytes after the record stay), loading takes only a file that exists.
QString AskSettingsFile(QWidget* parent, SettingsFileUse use) {
    const QString application = QApplication::applicationName();
    const bool saving = use == SettingsFileUse::Save;
    const QString filter = saving ? application + QStringLiteral(" Settings (*.dat)") : application + " (*.dat)";
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// The keys of the remembered set-up; the tool windows in the panel's order.
const QString kDistributionSpan = QStringLiteral("SetUp/DistributionSpan");
const QString kTimeGraphSpan = QStringLiteral("SetUp/HistogramSpan");
const QString kDataFolder = QStringLiteral("SetUp/DataFolder");
const QString kTypedPortPath = QStringLiteral("SetUp/TypedPortPath");
const QString kFrameRect = QStringLiteral("SetUp/Windows/Main");
constexpr const char* kToolWindowKeys[] = {"Needle", "Histogram",    "Statistics",
                                           "Status", "DataSampling", "Distribution"};
constexpr std::size_t kDistributionIndex = 5;

QString ToolWindowKey(std::size_t index, const char* field) {
    return QStringLiteral("SetUp/Windows/%1/%2").arg(QLatin1String(kToolWindowKeys[index]), QLatin1String(field));
}

void StoreToolWindow(QSettings& settings, std::size_t index, const ToolWindow& window) {
    const ToolWindowPlacement placement = window.Placement();
    settings.setValue(ToolWindowKey(index, "Shown"), placement.shown != 0);
    settings.setValue(ToolWindowKey(index, "Rect"), ToQRect(placement.rect));
}

void RestoreToolWindow(const QSettings& settings, std::size_t index, ToolWindow& window) {
    const QRect rect = settings.value(ToolWindowKey(index, "Rect")).toRect();
    if (rect.isEmpty()) return;  // never stored
    window.LoadPlacement({settings.value(ToolWindowKey(index, "Shown")).toBool() ? 1 : 0, ToLayoutRect(rect)});
}

// One of the program's own fixed texts, with why underneath.
QString WithReason(const QString& text, const Error& error) {
    return text + QStringLiteral("\n\n") + FromMessageText(error.text);
}

}  // namespace

void MainWindow::AddLayoutItems(QMenu* settings) {
    settings->addSeparator();
    connect(AddCommand(settings, FrameCommand::SaveDefaultLayout, QStringLiteral("Save As Default Layout...")),
            &QAction::triggered, this, &MainWindow::SaveDefaultLayout);
    connect(AddCommand(settings, FrameCommand::SaveSettings, QStringLiteral("Save Settings...")), &QAction::triggered,
            this, &MainWindow::SaveSettings);
    connect(AddCommand(settings, FrameCommand::LoadSettings, QStringLiteral("Load Settings...")), &QAction::triggered,
            this, &MainWindow::LoadSettings);
}

void MainWindow::UpdateLayoutCommands(bool connected, bool canTalk) {
    for (FrameCommand command : kLayoutCommands) Action(command)->setEnabled(connected);
    // Loading sends the file's settings to the meter.
    Action(FrameCommand::LoadSettings)->setEnabled(canTalk);
}

void MainWindow::SetSettingsFileChooser(std::function<QString(SettingsFileUse)> chooser) {
    settingsFileChooser_ = std::move(chooser);
}

QString MainWindow::ChooseSettingsFile(SettingsFileUse use) {
    return settingsFileChooser_ ? settingsFileChooser_(use) : AskSettingsFile(this, use);
}

LayoutRecord MainWindow::StoreLayout() const {
    LayoutRecord record;
    record.frame = ToLayoutRect(place_->Outer());
    Panel().StoreLayout(record);
    return record;
}

void MainWindow::LoadLayout(const LayoutRecord& record) {
    const QRect frame = ToQRect(record.frame);
    if (!frame.isEmpty()) place_->Place(frame, OuterPlacement::Size::Resizable);
    Panel().LoadLayout(record);
    // The meter is brought to the settings read, in the worker's turn; a
    // time-out or a lost meter has told the user itself, and with no meter
    // nothing is sent. The menus follow the meter's answers.
    if (Session().IsConnected()) {
        (void)Session().ApplyLayout(record, RebuildWhenLayoutApplied());
    }
    RebuildMenu();
    UpdateCommandStates();
}

// One meter: the layout record, byte for byte as ever; several: the set-up.
void MainWindow::SaveSettings() {
    const QString path = ChooseSettingsFile(SettingsFileUse::Save);
    if (path.isEmpty()) return;
    const Status written = panels_.size() > 1
                               ? SaveSetup(path.toStdString())
                               : WriteLayoutRecord(path.toStdString(), StoreLayout(), WriteMode::KeepTail);
    if (!written.ok()) parts_.messages.Warning(this, FromMessageText(written.error().text));
}

void MainWindow::LoadSettings() {
    const QString path = ChooseSettingsFile(SettingsFileUse::Load);
    if (path.isEmpty()) return;
    // The whole file is read before anything changes; a file that is
    // missing, unreadable, too short or wrong changes nothing and is named.
    if (IsMeterSetupFile(path.toStdString())) {
        const Result<MeterSetup> setup = ReadMeterSetup(path.toStdString());
        if (!setup.ok()) {
            parts_.messages.Warning(this, FromMessageText(setup.error().text));
            return;
        }
        LoadSetup(setup.value());
        return;
    }
    const Result<LayoutRecord> read = ReadLayoutRecord(path.toStdString());
    if (!read.ok()) {
        parts_.messages.Warning(this, FromMessageText(read.error().text));
        return;
    }
    LoadLayout(read.value());
}

void MainWindow::SaveDefaultLayout() {
    const Status written = panels_.size() > 1 ? SaveDefaultSetup() : WriteDefaultLayout(StoreLayout());
    if (written.ok()) {
        parts_.messages.Message(this, QStringLiteral("Done!"));
    } else {
        parts_.messages.Message(this, WithReason(QStringLiteral("Unable to save Default Layout"), written.error()));
    }
}

bool MainWindow::RestoreDefaultLayout() {
    const std::string path = DefaultLayoutPath();
    if (IsEmptyLayoutFile(path)) return false;
    if (IsMeterSetupFile(path)) {
        const Result<MeterSetup> setup = ReadMeterSetup(path);
        if (!setup.ok()) {
            parts_.messages.Message(this, WithReason(QStringLiteral("Unable to load Default Layout"), setup.error()));
            return false;
        }
        RestoreDefaultSetup(setup.value());
        return true;
    }
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    if (!read.ok()) {
        if (read.error().kind != Failure::NotFound) {
            parts_.messages.Message(this, WithReason(QStringLiteral("Unable to load Default Layout"), read.error()));
        }
        return false;
    }
    LoadLayout(read.value());
    return true;
}

void MainWindow::RememberSetUp(QSettings& settings, bool withWindows) const {
    const MeterPanel& panel = Panel();
    settings.setValue(kDistributionSpan, static_cast<int>(panel.Distribution().Span()));
    settings.setValue(kTimeGraphSpan, static_cast<double>(panel.TimeGraph().Span()));
    if (!lastDataFolder_.isEmpty()) settings.setValue(kDataFolder, lastDataFolder_);
    settings.setValue(kTypedPortPath, LastTypedPortPath());
    const std::vector<ToolWindow*>& windows = panel.ToolWindows();
    StoreToolWindow(settings, kDistributionIndex, *windows[kDistributionIndex]);
    if (!withWindows) return;
    settings.setValue(kFrameRect, place_->Outer());
    for (std::size_t i = 0; i < kDistributionIndex; ++i) StoreToolWindow(settings, i, *windows[i]);
}

void MainWindow::RestoreRememberedSetUp(const QSettings& settings, bool withWindows) {
    MeterPanel& panel = Panel();
    if (settings.contains(kDistributionSpan))
        panel.Distribution().SetSpan(DistributionSpanFromInt(settings.value(kDistributionSpan).toInt()));
    // A span of no time (an edited or damaged file) is not taken.
    const float span = settings.value(kTimeGraphSpan).toFloat();
    if (std::isfinite(span) && span > 0) panel.TimeGraph().SetSpan(span);
    lastDataFolder_ = settings.value(kDataFolder).toString();
    SetLastTypedPortPath(settings.value(kTypedPortPath).toString());
    const std::vector<ToolWindow*>& windows = panel.ToolWindows();
    RestoreToolWindow(settings, kDistributionIndex, *windows[kDistributionIndex]);
    if (!withWindows) return;
    const QRect frame = settings.value(kFrameRect).toRect();
    if (!frame.isEmpty()) place_->Place(frame, OuterPlacement::Size::Resizable);
    for (std::size_t i = 0; i < kDistributionIndex; ++i) RestoreToolWindow(settings, i, *windows[i]);
}

}  // namespace corvane
