// The frame's connection commands: Connect, Auto Connect, Disconnect, the
// exchange that follows every connection, and getting back a meter that
// went away.

#include "gui/app/WaitCursor.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/windows/DistributionWindow.h"
#include "gui/windows/HistogramWindow.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MainWindow.h"
#include "session/MeterSession.h"

namespace corvane {

void MainWindow::Connect() { ConnectWith(false); }

void MainWindow::AutoConnect() { ConnectWith(true); }

void MainWindow::ConnectWith(bool scan) {
    if (parts_.session.IsConnected()) return;
    PortDialog& dialog = *portDialog_;
    bool accepted = true;
    if (!commandLinePort_.isEmpty()) {
        dialog.SetPortName(commandLinePort_);
        dialog.OpenPort();
    } else {
        dialog.SetScanning(scan);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || !parts_.session.IsConnected()) return;
    parts_.session.Settle();
    clock_.Start(parts_.session.Ticks().Now());
    PostConnect();
    if (parts_.session.IsConnected()) {
        StartNewHistories();
        StartSharing();
    }
    connectionLabel_ = dialog.PortLabel();
    view_->SetConnectionTitle(connectionLabel_);
    UpdateCommandStates();
}

// A new connection starts a new chart and a new distribution.
void MainWindow::StartNewHistories() {
    histogramWindow_->StartNewConnection();
    distributionWindow_->Clear();
}

// The settle pause and the identification exchange; a "*VER" without reply
// closes the port and the menu stays as it was. A good exchange rebuilds the
// menu through the session's settingsChanged.
void MainWindow::PostConnect() {
    frameTimer_.start();
    WaitCursor wait;
    // A failure has been told by the session (a time-out, a lost device).
    (void)parts_.session.Identify();
}

void MainWindow::Disconnect() {
    reconnectTimer_.stop();
    StopSharing();
    parts_.session.Disconnect();
    if (!connectionLabel_.isEmpty()) view_->SetConnectionTitle(connectionLabel_);
    UpdateCommandStates();
}

QString MainWindow::ReconnectingText() const {
    return QStringLiteral("Reconnecting to %1...").arg(QString::fromStdString(parts_.session.PortName()));
}

// The windows keep their last picture while the meter is away; a recording
// waits in the engine.
void MainWindow::OnDeviceLost() {
    if (parts_.session.AwaitingMeter()) {
        view_->SetConnectionTitle(ReconnectingText());
        reconnectTimer_.start();
    } else {
        StopSharing();
    }
    UpdateCommandStates();
}

void MainWindow::TryReconnect() {
    if (!parts_.session.AwaitingMeter()) return;
    const Result<MeterReturn> tried = parts_.session.TryReconnect();
    if (tried.ok() && tried.value() == MeterReturn::Back) {
        StartNewHistories();
        view_->SetConnectionTitle(connectionLabel_);
    } else if (parts_.session.AwaitingMeter()) {
        reconnectTimer_.start();
    }
    UpdateCommandStates();
}

}  // namespace corvane
