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
    MeterPanel& panel = Panel();
    if (panel.Session().IsConnected() || panel.Session().CommandInFlight()) return;
    PortDialog& dialog = *portDialog_;
    const QString fixed = panel.Connection().commandLinePort;
    QString port = fixed;
    if (port.isEmpty()) {
        dialog.SetScanning(scan);
        dialog.SetPortsInUse(PortsInUse(&panel));
        if (dialog.exec() != QDialog::Accepted) return;
        port = dialog.PortName();
    }
    ConnectPanel(panel, port, fixed.isEmpty());
}

// The port opens, the meter settles and is identified on the panel's
// worker; a "*VER" without reply closes the port and the menu stays as it
// was. A port that does not open is said here, a plain sentence before the
// system's words; the session has told the rest. A panel removed meanwhile
// hears nothing (its view is the completion's context).
void MainWindow::ConnectPanel(MeterPanel& panel, const QString& port, bool fromDialog) {
    panel.Connection().connectingPort = port;
    frameTimer_.start();
    MeterPanel* const target = &panel;
    (void)panel.Session().Connect(
        port.toStdString(), OnUiThread<void>(&panel.View(), [this, target, port, fromDialog](const Status& connected) {
            target->Connection().connectingPort.clear();
            if (!connected.ok() && !target->Session().IsConnected() &&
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
void MainWindow::OnConnected(MeterPanel& panel) {
    PanelConnection& connection = panel.Connection();
    // The meter is back: the message has had its day.
    if (connection.lostMeterBox != nullptr) connection.lostMeterBox->close();
    if (!connection.connectingPort.isEmpty()) {
        connection.clock.Start(panel.Session().Ticks().Now());
        connection.label = connection.connectingPort;
        connection.connectingPort.clear();  // a set-up's awaited meter has no Connect to clear it
    }
    if (connection.pendingLayout) {
        (void)panel.Session().ApplyLayout(*connection.pendingLayout, RebuildWhenLayoutApplied());
        connection.pendingLayout.reset();
    }
    ApplyRememberedLimits(panel);
    panel.StartNewHistories();
    panel.View().SetConnectionTitle(connection.label);
    NameToolWindows();
    UpdateCommandStates();
}

void MainWindow::Disconnect() {
    MeterPanel& panel = Panel();
    PanelConnection& connection = panel.Connection();
    // The user stops waiting for a lost meter: its message promises no more.
    if (connection.lostMeterBox != nullptr) connection.lostMeterBox->close();
    connection.pendingLayout.reset();
    connection.connectingPort.clear();
    (void)panel.Session().Disconnect(RefreshWhenDone());
    if (!connection.label.isEmpty()) panel.View().SetConnectionTitle(connection.label);
    UpdateCommandStates();
}

QString MainWindow::ReconnectingText(const MeterPanel& panel) {
    return QStringLiteral("Reconnecting to %1...").arg(QString::fromStdString(panel.Session().PortName()));
}

// The windows keep their last picture while the meter is away; a recording
// waits in the engine, and the session tries the port until the meter is
// back (OnConnected) or the user disconnects. The message of an awaited
// meter does not block and goes when the meter is back; one that is not
// awaited (it never answered its identification) waits for its OK in the
// observer's queue, as every other message. Each meter has its own.
void MainWindow::OnDeviceLost(MeterPanel& panel, const QString& reason) {
    if (closing_) return;
    if (panel.Session().AwaitingMeter()) {
        panel.View().SetConnectionTitle(ReconnectingText(panel));
        ShowMeterLost(panel, reason);
    } else if (!panel.Session().IsConnected()) {
        panel.Observer().Warning(reason.toStdString());
    }
    UpdateCommandStates();
}

void MainWindow::ShowMeterLost(MeterPanel& panel, const QString& reason) {
    QPointer<QMessageBox>& box = panel.Connection().lostMeterBox;
    if (box == nullptr) {
        box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), reason, QMessageBox::Ok,
                              this);
        box->setObjectName(QStringLiteral("lostMeterMessage"));
        box->setInformativeText(
            QStringLiteral("The program takes the meter back as soon as it answers again; this message then closes."));
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        box->setText(reason);
    }
    box->show();
}

}  // namespace corvane
