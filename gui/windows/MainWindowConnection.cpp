// The frame's connection commands: Connect, Auto Connect, Disconnect and the
// exchange that follows every connection.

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
    // A new connection starts a new chart and a new distribution.
    if (parts_.session.IsConnected()) {
        histogramWindow_->ResetHistory();
        distributionWindow_->Clear();
    }
    view_->SetConnectionTitle(dialog.PortLabel());
    UpdateCommandStates();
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
    parts_.session.Disconnect();
    UpdateCommandStates();
}

}  // namespace corvane
