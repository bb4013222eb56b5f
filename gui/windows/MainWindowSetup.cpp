// The set-up of several meters (files/MeterSetup.h): what "Save Settings...",
// "Load Settings..." and the default layout keep while the window shows more
// than one meter. Each meter's port, the serial number expected there and
// its own layout record; the derived readings; the combined recording's
// interval and folder. A meter of the set-up is awaited on its port (the
// session takes it as soon as it answers there, and says so until then), so
// one that is missing holds up none of the others.

#include <filesystem>

#include "files/LayoutRecordFile.h"
#include "files/MeterSetupFile.h"
#include "gui/app/UserMessages.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/WindowPlacement.h"
#include "presentation/MeterName.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

// The port a panel's meter is on, or is to be on: the one opened or awaited,
// else the command line's; empty: none yet (the set-up asks when loaded).
std::string PortOf(const MeterPanel& panel) {
    const MeterSession& session = panel.Session();
    if (session.IsConnected() || session.AwaitingMeter()) return session.PortName();
    if (!panel.Connection().connectingPort.isEmpty()) return panel.Connection().connectingPort.toStdString();
    return panel.Connection().commandLinePort.toStdString();
}

}  // namespace

MeterSetup MainWindow::StoreSetup() const {
    MeterSetup setup;
    for (const std::unique_ptr<MeterPanel>& panel : panels_) {
        SetupMeter meter;
        meter.port = PortOf(*panel);
        meter.serialNumber = ToldSerialNumber(panel->Session().State());
        meter.layout.frame = ToLayoutRect(place_->Outer());
        panel->StoreLayout(meter.layout);
        if (const std::optional<AlarmLimits> limits = panel->Session().AlarmLimitsSet()) {
            meter.alarmLimits = AlarmLimitsText(*limits);
        }
        setup.meters.push_back(std::move(meter));
    }
    setup.focus = focus_;
    setup.derived = derived_;
    setup.combined.intervalMs = static_cast<std::int32_t>(togetherInterval_.count());
    setup.combined.folder = lastDataFolder_.toStdString();
    return setup;
}

// The window takes the set-up's meters in order: a panel already on the
// meter's port keeps its connection, any other is brought to the port;
// panels beyond the set-up's meters go, and missing ones are added. Each
// meter's settings reach it when it is connected (at once, or when it
// answers).
void MainWindow::LoadSetup(const MeterSetup& setup) {
    while (panels_.size() > setup.meters.size()) {
        focus_ = panels_.size() - 1;
        RemoveMeter();
    }
    derived_.clear();
    for (std::size_t i = 0; i < setup.meters.size(); ++i) {
        if (i >= panels_.size() && AddMeter(QString()) == nullptr) break;
        LoadSetupMeter(*panels_[i], setup.meters[i]);
    }
    const QRect frame = ToQRect(setup.meters.front().layout.frame);
    if (!frame.isEmpty()) place_->Place(frame, OuterPlacement::Size::Resizable);
    for (const DerivedReading& derived : setup.derived) {
        if (derived.a < panels_.size() && derived.b < panels_.size()) derived_.push_back(derived);
    }
    togetherInterval_ = std::chrono::milliseconds(setup.combined.intervalMs);
    if (!setup.combined.folder.empty()) lastDataFolder_ = QString::fromStdString(setup.combined.folder);
    ArrangePanels();
    FocusPanel(std::min(setup.focus, panels_.size() - 1));
}

void MainWindow::LoadSetupMeter(MeterPanel& panel, const SetupMeter& meter) {
    panel.LoadLayout(meter.layout);
    MeterSession& session = panel.Session();
    LoadSetupLimits(panel, meter);
    const QString port = QString::fromStdString(meter.port);
    const bool onThePort = (session.IsConnected() || session.AwaitingMeter()) && session.PortName() == meter.port;
    if (onThePort || meter.port.empty()) {
        if (session.IsConnected()) {
            (void)session.ApplyLayout(meter.layout, RebuildWhenLayoutApplied());
        } else {
            panel.Connection().pendingLayout = meter.layout;
        }
        return;
    }
    panel.Connection().pendingLayout = meter.layout;
    panel.Connection().connectingPort = port;
    if (session.IsConnected() || session.AwaitingMeter()) (void)session.Disconnect();
    // In the worker's turn, after the disconnection: the meter of the
    // set-up's serial number, now or when it answers.
    (void)session.AwaitMeter(meter.port, meter.serialNumber, RefreshWhenDone());
    frameTimer_.start();
}

// The set-up's limits replace the meter's; limits that cannot be read (an
// edited file) are named, and the meter comes without them.
void MainWindow::LoadSetupLimits(MeterPanel& panel, const SetupMeter& meter) {
    Result<AlarmLimits> limits = Fail(Failure::NotFound, "");
    if (!meter.alarmLimits.empty()) limits = ParseAlarmLimitsText(meter.alarmLimits);
    (void)panel.Session().SetAlarmLimits(limits.ok() ? std::optional(limits.value()) : std::nullopt);
    if (!limits.ok() && limits.error().kind != Failure::NotFound) {
        parts_.messages.Message(
            this, QStringLiteral("The limits of %1 in the set-up are not taken: %2")
                      .arg(QString::fromStdString(meter.serialNumber.empty() ? meter.port : meter.serialNumber),
                           FromMessageText(limits.error().text)));
    }
}

// Ports on the command line: their meters, with the first meter's layout.
void MainWindow::RestoreDefaultSetup(const MeterSetup& setup) {
    if (!Panel().Connection().commandLinePort.isEmpty()) {
        LoadLayout(setup.meters.front().layout);
    } else {
        LoadSetup(setup);
    }
}

Status MainWindow::SaveSetup(const std::string& path) const { return WriteMeterSetup(path, StoreSetup()); }

Status MainWindow::SaveDefaultSetup() const {
    const std::filesystem::path path(DefaultLayoutPath());
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return Fail(Failure::OsError, path.parent_path().string() + ": " + error.message(), error.value());
    return WriteMeterSetup(path.string(), StoreSetup());
}

}  // namespace corvane
