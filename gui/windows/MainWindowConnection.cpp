// The frame's connection commands: Connect, Auto Connect, Disconnect, the
// exchange that follows every connection, and a meter that went away and
// came back. The session's worker opens and identifies; the frame only
// asks and shows.

#include "gui/app/OnUiThread.h"
#include "gui/app/UserMessages.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/windows/DistributionWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MainWindow.h"
#include "session/MeterSession.h"

namespace corvane {

void MainWindow::Connect() { ConnectWith(false); }

void MainWindow::AutoConnect() { ConnectWith(true); }

void MainWindow::ConnectWith(bool scan) {
    if (parts_.session.IsConnected() || parts_.session.CommandInFlight()) return;
    PortDialog& dialog = *portDialog_;
    QString port = commandLinePort_;
    if (port.isEmpty()) {
        dialog.SetScanning(scan);
        if (dialog.exec() != QDialog::Accepted) return;
        port = dialog.PortName();
    }
    connectingPort_ = port;
    frameTimer_.start();
    // The port opens, the meter settles and is identified on the worker; a
    // "*VER" without reply closes the port and the menu stays as it was. A
    // port that does not open is said here; the session has told the rest.
    const bool fromDialog = commandLinePort_.isEmpty();
    (void)parts_.session.Connect(
        port.toStdString(), OnUiThread<void>(this, [this, port, fromDialog](const Status& connected) {
            connectingPort_.clear();
            if (!connected.ok() && !parts_.session.IsConnected() &&
                (connected.error().kind == Failure::OsError || connected.error().kind == Failure::NotFound)) {
                parts_.messages.Message(this, FromMessageText(connected.error().text));
            }
            if (connected.ok() && fromDialog) portDialog_->RememberPort();
            UpdateCommandStates();
        }));
    UpdateCommandStates();
}

// Every connection, and a meter that came back after going away.
void MainWindow::OnConnected() {
    if (!connectingPort_.isEmpty()) {
        clock_.Start(parts_.session.Ticks().Now());
        connectionLabel_ = connectingPort_;
    }
    StartNewHistories();
    view_->SetConnectionTitle(connectionLabel_);
    UpdateCommandStates();
}

// A new connection starts a new chart and a new distribution.
void MainWindow::StartNewHistories() {
    histogramWindow_->StartNewConnection();
    distributionWindow_->Clear();
}

void MainWindow::Disconnect() {
    (void)parts_.session.Disconnect(RefreshWhenDone());
    if (!connectionLabel_.isEmpty()) view_->SetConnectionTitle(connectionLabel_);
    UpdateCommandStates();
}

QString MainWindow::ReconnectingText() const {
    return QStringLiteral("Reconnecting to %1...").arg(QString::fromStdString(parts_.session.PortName()));
}

// The windows keep their last picture while the meter is away; a recording
// waits in the engine, and the session tries the port until the meter is
// back (OnConnected) or the user disconnects.
void MainWindow::OnDeviceLost() {
    if (parts_.session.AwaitingMeter()) view_->SetConnectionTitle(ReconnectingText());
    UpdateCommandStates();
}

}  // namespace corvane
