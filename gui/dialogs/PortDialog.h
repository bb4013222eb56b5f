#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>
#include <QTimer>

class QComboBox;
class QLabel;
class QPushButton;

namespace corvane {

class PortSearch;
class UserMessages;
class WaitCursor;

// Told when OK finds no list item selected (an empty list, or typed text
// that names no listed port and is no device path).
inline constexpr const char* kNoPortSelected = "No serial port is selected.";
inline constexpr const char* kDeviceFound = "Device found: ";
inline constexpr const char* kNoDeviceFound = "No device found";
inline constexpr const char* kNoComm = "No Comm";

// Picks the meter's serial port, or finds it by probing every port; the
// frame then connects to it (the session's worker opens it, so the dialog
// never waits for a port). The port a connection was made through is
// remembered in the profile (RememberPort) and preselected the next time.
//
// Asking: "Select Serial Com port" with a line that says what it takes, the
// list of ports (the path last typed in its field, if any) and OK / Cancel.
// Scanning (SetScanning(true) before exec): "Searching" with only a line
// that names the port being probed; a second after opening it probes the
// listed ports, all at once on worker threads, opens the first meter in list
// order as OK does, or says "No device found" and ends with Rejected. The
// line names the ports in list order, each as the search comes to it, as if
// they were probed one after the other. Escape or closing the window ends
// the search at once, with Rejected and no message. The flag lasts for one
// showing.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    PortDialog(UserMessages& messages, QWidget* parent = nullptr);
    ~PortDialog() override;

    QString PortName() const { return portName_; }
    void SetPortName(const QString& name) { portName_ = name; }
    bool Scanning() const { return scanning_; }
    void SetScanning(bool scanning) { scanning_ = scanning; }

    // The device path last typed and taken with OK (empty: none, or a
    // listed port was chosen since); the dialog proposes it in place of the
    // remembered port when it opens. The main window keeps it through the
    // dialog (MainWindow::LastTypedPortPath).
    QString TypedPath() const { return typedPath_; }
    void SetTypedPath(const QString& path) { typedPath_ = path; }

    // Where the port names come from (the machine's serial ports unless set).
    void SetPortLister(std::function<std::vector<std::string>()> lister);
    // Ports the window's other meters hold (names or paths): neither listed
    // nor probed. Kept until set again.
    void SetPortsInUse(std::vector<std::string> ports) { portsInUse_ = std::move(ports); }
    // How long a probe lets a port answer each command.
    void SetProbeAnswerTime(std::chrono::milliseconds answerTime) { probeAnswerTime_ = answerTime; }

    // Arranges the dialog for asking or scanning, lists the ports, preselects
    // the remembered one, and runs the dialog.
    int exec() override;
    // OK: takes the selected port, or the device path typed (anything that
    // starts with "/"), as PortName(); see kNoPortSelected when there is
    // neither.
    void accept() override;
    // Also ends a search that is running.
    void reject() override;
    void done(int result) override;

    // Keeps PortName() in the profile: a connection was made through it.
    void RememberPort() const;

signals:
    // The search comes to a port (every port before it has no meter); the
    // searching line already names it.
    void probing(const QString& name);

private:
    // Starts probing the listed ports; PollSearch follows it on the UI thread.
    void AutoDetect();
    void PollSearch();
    void EndSearch();
    void Arrange();
    void ListPorts();
    int SelectedIndex() const;
    // Shows TypedPath() in the field (its list item, if listed).
    void ProposeTypedPath();
    QString LoadPortProfile() const;

    UserMessages& messages_;
    QString portName_;
    QString typedPath_;
    bool scanning_ = false;
    std::function<std::vector<std::string>()> portLister_;
    std::vector<std::string> portsInUse_;
    std::chrono::milliseconds probeAnswerTime_;

    QLabel* hint_ = nullptr;  // what the dialog takes, while it asks
    QComboBox* ports_ = nullptr;
    QLabel* portCaption_ = nullptr;
    QLabel* searching_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer scanTimer_;
    QTimer searchPoll_;
    std::unique_ptr<PortSearch> search_;
    std::unique_ptr<WaitCursor> waitCursor_;
};

}  // namespace corvane
