// The frame's connection commands: Connect, Auto Connect, Disconnect and the
// exchange that follows every connection.

#include <QEventLoop>
#include <QTimer>

#include "gui/windows/MainView.h"
#include "protocol/MeterLink.h"
#include "protocol/PostConnect.h"
#include "base/TickSource.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/windows/MainWindow.h"
#include "gui/app/WaitCursor.h"

namespace corvane {
namespace {

constexpr std::chrono::milliseconds kStopSettle{500};   // lets "*CSU" go out before the port closes

// Waits without freezing the window: it keeps painting, input waits.
void PauseKeepingWindowAlive(std::chrono::milliseconds time) {
    if (time.count() <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void MainWindow::Connect() { ConnectWith(false); }

void MainWindow::AutoConnect() { ConnectWith(true); }

void MainWindow::ConnectWith(bool scan) {
    MeterLink& link = parts_.link;
    link.ClearPendingCommand();
    if (link.IsConnected()) return;
    PortDialog& dialog = *portDialog_;
    dialog.SetBaudRate(kMeterBaudRate);
    bool accepted = true;
    if (!commandLinePort_.isEmpty()) {
        dialog.SetPortName(commandLinePort_);
        dialog.OpenPort();
    } else {
        dialog.SetScanning(scan);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || !link.IsConnected()) return;
    PauseKeepingWindowAlive(parts_.connectSettle);
    clock_.Start(parts_.ticks.Now());
    PostConnect();
    view_->SetConnectionTitle(dialog.PortLabel());
    UpdateCommandStates();
}

void MainWindow::PostConnect() {
    frameTimer_.start();
    WaitCursor wait;
    // A "*VER" without reply closed the port: the menu stays as it was.
    if (RunPostConnectExchange(parts_.link).ok()) RebuildMenu();
}

void MainWindow::Disconnect() {
    SerialPort& port = parts_.link.Port();
    if (port.IsOpen()) {
        // The port is closed next whatever the write gave.
        (void)port.WriteText("*CSU");
        PauseKeepingWindowAlive(kStopSettle);
    }
    port.Close();
    UpdateCommandStates();
}

}  // namespace corvane
