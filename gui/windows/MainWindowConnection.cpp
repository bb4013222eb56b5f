// The frame's connection commands: Connect, Auto Connect, Disconnect, the
// exchange that follows every connection, and a meter that went away and
// came back. The session's worker opens and identifies; the frame only
// asks and shows.

#include "gui/app/OnUiThread.h"
#include "gui/app/UserMessages.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "session/MeterSession.h"

namespace corvane {

void MainWindow::Connect() { ConnectWith(false); }

void MainWindow::AutoConnect() { ConnectWith(true); }

void MainWindow::ConnectWith(bool scan) {
    if (Session().IsConnected() || Session().CommandInFlight()) return;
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
    (void)Session().Connect(
        port.toStdString(), OnUiThread<void>(this, [this, port, fromDialog](const Status& connected) {
            connectingPort_.clear();
            if (!connected.ok() && !Session().IsConnected() &&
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
        clock_.Start(Session().Ticks().Now());
        connectionLabel_ = connectingPort_;
    }
    Panel().StartNewHistories();
    Panel().View().SetConnectionTitle(connectionLabel_);
    UpdateCommandStates();
}

void MainWindow::Disconnect() {
    (void)Session().Disconnect(RefreshWhenDone());
    if (!connectionLabel_.isEmpty()) Panel().View().SetConnectionTitle(connectionLabel_);
    UpdateCommandStates();
}

QString MainWindow::ReconnectingText() const {
    return QStringLiteral("Reconnecting to %1...").arg(QString::fromStdString(Session().PortName()));
}

// The windows keep their last picture while the meter is away; a recording
// waits in the engine, and the session tries the port until the meter is
// back (OnConnected) or the user disconnects.
void MainWindow::OnDeviceLost() {
    if (Session().AwaitingMeter()) Panel().View().SetConnectionTitle(ReconnectingText());
    UpdateCommandStates();
}

}  // namespace corvane
