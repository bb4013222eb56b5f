/*
 * Picks or finds a serial port. exec arranges the dialog for asking or scanning and fills the
 * combo box from portLister_, minus ports in use. It then preselects the remembered or typed port.
 * When scanning, it also starts a single-shot timer whose AutoDetect starts a PortSearch over the
 * listed names. PollSearch runs on a 10 ms timer and relays each port the search reaches through
 * the probing signal. Once the search has finished, it accepts the found row or rejects. EndSearch
 * runs from reject, done and the destructor, and stops polling before it destroys the search and
 * the wait cursor.
 */
#include "gui/dialogs/PortDialog.h"

#include <algorithm>
#include <optional>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "gui/app/UserMessages.h"
#include "gui/app/UserProfile.h"
#include "gui/app/WaitCursor.h"
#include "presentation/PromptLabels.h"
#include "serial/PortList.h"
#include "serial/SerialPort.h"
#include "session/PortSearch.h"

namespace corvane {
namespace {

// The pause between exec in scanning mode and AutoDetect.
constexpr std::chrono::milliseconds kScanDelay{1000};
// How often the UI thread looks what the search on its workers has come to.
constexpr std::chrono::milliseconds kSearchPollInterval{10};

std::vector<std::string> MachinePorts() { return ListSerialPorts(); }

// The two names lead to one device: the same path, or the same character
// device (a /dev/serial/by-id/ link and the port it names).
bool SameDevice(const std::string& a, const std::string& b) {
    const std::string pathA = SerialPort::PortPath(a);
    const std::string pathB = SerialPort::PortPath(b);
    if (pathA == pathB) return true;
    // Device numbers are compared only when the paths differ. An empty number for A gives false,
    // and an empty one for B makes the optional comparison false.
    const std::optional<std::uint64_t> deviceA = SerialPort::DeviceNumber(pathA);
    return deviceA && deviceA == SerialPort::DeviceNumber(pathB);
}

}  // namespace

PortDialog::PortDialog(UserMessages& messages, QWidget* parent)
    : QDialog(parent), messages_(messages), portLister_(MachinePorts), probeAnswerTime_(kProbeAnswerTime) {
    portCaption_ = new QLabel(tr("Serial Port:"), this);
    ports_ = new QComboBox(this);
    ports_->setObjectName(QStringLiteral("ports"));
    ports_->setEditable(true);
    // The box is editable but with NoInsert, so typed text never becomes an item; accept has to
    // resolve it itself.
    ports_->setInsertPolicy(QComboBox::NoInsert);
    ports_->setMinimumContentsLength(10);
    portCaption_->setBuddy(ports_);
    searching_ = new QLabel(QStringLiteral("Searching..."), this);
    searching_->setObjectName(QStringLiteral("searching"));
    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));

    hint_ = new QLabel(QString::fromUtf8(kPortDialogLabel.data(), qsizetype(kPortDialogLabel.size())), this);
    hint_->setObjectName(QStringLiteral("prompt"));
    hint_->setWordWrap(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(hint_, 0, 0, 1, 2);
    layout->addWidget(portCaption_, 1, 0);
    layout->addWidget(ports_, 1, 1);
    layout->addWidget(searching_, 2, 0, 1, 2, Qt::AlignCenter);
    layout->addWidget(ok_, 3, 0);
    layout->addWidget(cancel_, 3, 1, Qt::AlignRight);

    connect(ok_, &QPushButton::clicked, this, &PortDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &PortDialog::reject);

    scanTimer_.setSingleShot(true);
    scanTimer_.setInterval(kScanDelay);
    connect(&scanTimer_, &QTimer::timeout, this, &PortDialog::AutoDetect);
    searchPoll_.setInterval(kSearchPollInterval);
    connect(&searchPoll_, &QTimer::timeout, this, &PortDialog::PollSearch);
}

PortDialog::~PortDialog() { EndSearch(); }

void PortDialog::SetPortLister(std::function<std::vector<std::string>()> lister) {
    // An empty function falls back to the machine's ports, so ListPorts can always call
    // portLister_.
    portLister_ = lister ? std::move(lister) : MachinePorts;
}

int PortDialog::exec() {
    Arrange();
    ListPorts();
    portName_ = LoadPortProfile();
    std::vector<std::string> names;
    for (int i = 0; i < ports_->count(); ++i) names.push_back(ports_->itemText(i).toStdString());
    // The names are read back from the box, so the preselected index matches what ListPorts kept
    // after filtering and truncation.
    ports_->setCurrentIndex(PreselectedPort(names, portName_.toStdString()));
    // Runs after the preselection, so a typed path takes the place of the remembered port.
    ProposeTypedPath();
    // Arrange has already read scanning_. Clearing it before the event loop starts makes the flag
    // last one showing, while the started timer fires inside this exec.
    if (scanning_) scanTimer_.start();
    scanning_ = false;
    return QDialog::exec();
}

void PortDialog::Arrange() {
    const bool scan = scanning_;
    hint_->setVisible(!scan);
    portCaption_->setVisible(!scan);
    ports_->setVisible(!scan);
    ok_->setVisible(!scan);
    cancel_->setVisible(!scan);
    searching_->setVisible(scan);
    searching_->setText(QStringLiteral("Searching..."));
    setWindowTitle(scan ? QStringLiteral("Searching") : QStringLiteral("Select Serial Com port"));
    adjustSize();
}

void PortDialog::ListPorts() {
    ports_->clear();
    std::vector<std::string> names = portLister_();
    std::erase_if(names, [this](const std::string& name) {
        return std::any_of(portsInUse_.begin(), portsInUse_.end(),
                           [&name](const std::string& used) { return SameDevice(name, used); });
    });
    // At most kMaxListedPorts names are listed, the lister's first ones after those in use are
    // dropped.
    if (names.size() > kMaxListedPorts) names.resize(kMaxListedPorts);
    for (const std::string& name : names) ports_->addItem(QString::fromStdString(name));
}

int PortDialog::SelectedIndex() const {
    const int index = ports_->currentIndex();
    const QString typed = ports_->currentText();
    // currentIndex is trusted only while its item's text still equals the field, because typing
    // into the editable box changes the text but not the index.
    if (index >= 0 && ports_->itemText(index) == typed) return index;
    // Text typed into the field selects the item it names, letter case aside.
    return ports_->findText(typed, Qt::MatchFixedString);
}

void PortDialog::accept() {
    const int index = SelectedIndex();
    const QString typed = ports_->currentText().trimmed();
    if (index >= 0) {
        ports_->setCurrentIndex(index);
        // portName_ takes the item's own spelling, not the typed text's case.
        portName_ = ports_->itemText(index);
        // Choosing a listed port forgets a typed path, so the next opening proposes the remembered
        // port instead.
        typedPath_.clear();
    } else if (typed.startsWith(QLatin1Char('/'))) {
        // A typed device path (a pseudo-terminal, a /dev/serial/by-id/ link)
        // is taken as it stands, listed or not.
        portName_ = typed;
        typedPath_ = typed;
    } else {
        // Returns without accepting, so the dialog stays open behind the message.
        messages_.Message(this, QString::fromLatin1(kNoPortSelected));
        return;
    }
    QDialog::accept();
}

void PortDialog::reject() {
    EndSearch();
    QDialog::reject();
}

void PortDialog::done(int result) {
    // Stopping the scan timer keeps AutoDetect from starting after the dialog has closed, for
    // example on Escape within the first second.
    scanTimer_.stop();
    EndSearch();
    QDialog::done(result);
}

void PortDialog::AutoDetect() {
    std::vector<std::string> names;
    for (int i = 0; i < ports_->count(); ++i) names.push_back(ports_->itemText(i).toStdString());
    // The wait cursor lives exactly as long as the search; EndSearch drops both together.
    waitCursor_ = std::make_unique<WaitCursor>();
    // The names come from the box, so the indices the search reports are rows of ports_, which
    // PollSearch reads back.
    search_ = std::make_unique<PortSearch>(std::move(names), MeterProbe(probeAnswerTime_));
    searchPoll_.start();
}

void PortDialog::PollSearch() {
    // Asked first: a finished search has come to every port it will.
    const bool finished = search_->Finished();
    for (const std::size_t index : search_->TakeReached()) {
        const QString name = ports_->itemText(static_cast<int>(index));
        searching_->setText(QStringLiteral("Searching %1...").arg(name));
        emit probing(name);
        if (!search_) return;  // the dialog was closed meanwhile
    }
    // Not finished: the next timer tick looks again.
    if (!finished) return;
    const std::optional<std::size_t> found = search_->Found();
    // The search ends before any message box, so no poll runs on it while the message is up.
    EndSearch();
    if (!found) {
        messages_.Message(this, QString::fromLatin1(kNoDeviceFound));
        // Calls the base reject directly, because the search has already been ended.
        QDialog::reject();
        return;
    }
    const int index = static_cast<int>(*found);
    messages_.Message(this, QString::fromLatin1(kDeviceFound) + ports_->itemText(index));
    ports_->setCurrentIndex(index);
    // accept takes the found row as a user's choice: it sets portName_ and clears typedPath_.
    accept();
}

void PortDialog::EndSearch() {
    searchPoll_.stop();
    search_.reset();  // stops the probes and waits for them
    waitCursor_.reset();
}

void PortDialog::ProposeTypedPath() {
    if (typedPath_.isEmpty()) return;
    // Matches letter case aside, as SelectedIndex does. An unlisted path is put into the field as
    // text.
    const int listed = ports_->findText(typedPath_, Qt::MatchFixedString);
    if (listed >= 0) ports_->setCurrentIndex(listed);
    else ports_->setEditText(typedPath_);
}

QString PortDialog::LoadPortProfile() const {
    QSettings profile = UserProfile();
    // Reads the key RememberPort writes; with nothing stored, the name comes back empty.
    return profile.value(QStringLiteral("SerialCom/Com")).toString();
}

void PortDialog::RememberPort() const {
    QSettings profile = UserProfile();
    profile.setValue(QStringLiteral("SerialCom/Com"), portName_);
}

}  // namespace corvane
