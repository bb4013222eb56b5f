// The frame's connection commands: Connect, Auto Connect, Disconnect, the
// exchange that follows every connection, and a meter that went away and
// came back. The session's worker opens and identifies; the frame only
// asks and shows.

#include <QApplication>
#include <QMessageBox>

#include "gui/app/OnUiThread.h"
#include "gui/app/QtSessionObserver.h"
#include "gui/app/UserMessages.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "serial/PortTrouble.h"
#include "serial/SerialPort.h"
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
    // port that does not open is said here, a plain sentence before the
    // system's words; the session has told the rest.
    const bool fromDialog = commandLinePort_.isEmpty();
    (void)Session().Connect(
        port.toStdString(), OnUiThread<void>(this, [this, port, fromDialog](const Status& connected) {
            connectingPort_.clear();
            if (!connected.ok() && !Session().IsConnected() &&
                (connected.error().kind == Failure::OsError || connected.error().kind == Failure::NotFound)) {
                const std::string path = SerialPort::PortPath(port.toStdString());
                parts_.messages.Warning(this,
                                        FromMessageText(PortTroubleMessage(PortTask::Open, path, connected.error())));
            }
            if (connected.ok() && fromDialog) portDialog_->RememberPort();
            UpdateCommandStates();
        }));
    UpdateCommandStates();
}

// Every connection, and a meter that came back after going away.
void MainWindow::OnConnected() {
    if (lostMeterBox_ != nullptr) lostMeterBox_->close();  // the meter is back: the message has had its day
    if (!connectingPort_.isEmpty()) {
        clock_.Start(Session().Ticks().Now());
        connectionLabel_ = connectingPort_;
    }
    Panel().StartNewHistories();
    Panel().View().SetConnectionTitle(connectionLabel_);
    UpdateCommandStates();
}

void MainWindow::Disconnect() {
    // The user stops waiting for a lost meter: its message promises no more.
    if (lostMeterBox_ != nullptr) lostMeterBox_->close();
    (void)Session().Disconnect(RefreshWhenDone());
    if (!connectionLabel_.isEmpty()) Panel().View().SetConnectionTitle(connectionLabel_);
    UpdateCommandStates();
}

QString MainWindow::ReconnectingText() const {
    return QStringLiteral("Reconnecting to %1...").arg(QString::fromStdString(Session().PortName()));
}

// The windows keep their last picture while the meter is away; a recording
// waits in the engine, and the session tries the port until the meter is
// back (OnConnected) or the user disconnects. The message of an awaited
// meter does not block and goes when the meter is back; one that is not
// awaited (it never answered its identification) waits for its OK in the
// observer's queue, as every other message.
void MainWindow::OnDeviceLost(const QString& reason) {
    if (closing_) return;
    if (Session().AwaitingMeter()) {
        Panel().View().SetConnectionTitle(ReconnectingText());
        ShowMeterLost(reason);
    } else if (!Session().IsConnected()) {
        Panel().Observer().Warning(reason.toStdString());
    }
    UpdateCommandStates();
}

void MainWindow::ShowMeterLost(const QString& reason) {
    if (lostMeterBox_ == nullptr) {
        lostMeterBox_ = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), reason,
                                        QMessageBox::Ok, this);
        lostMeterBox_->setObjectName(QStringLiteral("lostMeterMessage"));
        lostMeterBox_->setInformativeText(
            QStringLiteral("The program takes the meter back as soon as it answers again; this message then closes."));
        lostMeterBox_->setWindowModality(Qt::NonModal);
        lostMeterBox_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        lostMeterBox_->setText(reason);
    }
    lostMeterBox_->show();
}

}  // namespace corvane
