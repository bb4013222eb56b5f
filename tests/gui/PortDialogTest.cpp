/*
 * Drives PortDialog through its modal loop against a fixed port list, with a callback standing in
 * for the user once exec() is running, and checks what it returns, selects, reports through
 * RecordingMessages and stores in QSettings. Settings go to a temporary folder for the whole run
 * and are cleared before every test and data row, so a port remembered in one test never reaches
 * the next. The scanning tests list virtual meters, a missing device and silent pseudo-terminals,
 * and watch each probe through the dialog's probing signal.
 */
#include "gui/dialogs/PortDialog.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "serial/SerialPort.h"
#include "sim/VirtualMeter.h"
#include "tests/gui/RecordingMessages.h"
#include "tests/support/PtyPair.h"

namespace corvane {

namespace {

// A path with no device behind it, so its probe fails at once and the scan goes on to the next
// port.
constexpr const char* kMissingPort = "/dev/corvane-no-such-port";

// Reads the same organization, application and key that preselectsTheRememberedPort writes; empty
// when nothing was stored since init() cleared the settings.
QString Remembered() {
    return QSettings(QStringLiteral("Tarvento"), QStringLiteral("Corvane"))
        .value(QStringLiteral("SerialCom/Com"))
        .toString();
}

// The lister handed to SetPortLister returns its names in this form, so the test's QStringList is
// converted once, up front.
std::vector<std::string> ToNames(const QStringList& list) {
    std::vector<std::string> names;
    for (const QString& name : list) names.push_back(name.toStdString());
    return names;
}

// The meter's device path as the dialog sees it, used both as a listed port and to compare with
// PortName().
QString MeterPath(const sim::VirtualMeter& meter) { return QString::fromStdString(meter.DevicePath()); }

// The dialog, with the ports it is to list.
struct Rig {
    // The lister captures its own copy of the names and returns the same list on every call; a 50
    // ms answer time keeps probes of ports that do not answer as a meter short.
    explicit Rig(const QStringList& ports) {
        dialog.SetPortLister([names = ToNames(ports)] { return names; });
        dialog.SetProbeAnswerTime(std::chrono::milliseconds(50));
    }
    // Runs the dialog modally; `whileOpen` acts as the user once it is up.
    int Run(const std::function<void()>& whileOpen = {}) {
        // A zero-delay timer fires only once exec() has started its event loop, so whileOpen sees
        // the dialog shown; with the dialog as context it is dropped if the dialog is gone first.
        if (whileOpen) QTimer::singleShot(0, &dialog, whileOpen);
        return dialog.exec();
    }
    // Widgets are found by their object names, "ports" here and "ok" or "cancel" in Press, so
    // these names must match those the dialog sets.
    QComboBox* Ports() { return dialog.findChild<QComboBox*>(QStringLiteral("ports")); }
    void Press(const char* button) { dialog.findChild<QPushButton*>(button)->click(); }

    // Declared before dialog so it is built first and outlives it: the dialog is constructed with
    // it and reports into it.
    test::RecordingMessages messages;
    PortDialog dialog{messages};
};

}  // namespace

class PortDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void preselectsTheRememberedPort_data();
    void preselectsTheRememberedPort();
    void listsAtMostTwentyPorts();
    void okTakesTheSelectedPort_data();
    void okTakesTheSelectedPort();
    void okWithoutASelectionStaysOpen_data();
    void okWithoutASelectionStaysOpen();
    void okTakesATypedDevicePath();
    void scanFindsTheFirstMeter();
    void scanWithoutAMeterFindsNothing();
    void closingEndsTheSearch_data();
    void closingEndsTheSearch();
    void aPortIsRememberedWhenAskedTo();
    void proposesTheLastTypedPath();

private:
    // Lives for the whole run, since every settings path points into it.
    QTemporaryDir profileFolder_;
};

void PortDialogTest::initTestCase() {
    QVERIFY(profileFolder_.isValid());
    // Both formats are redirected, so neither a native nor an INI user-scope store reaches the
    // user's real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileFolder_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profileFolder_.path());
}

void PortDialogTest::init() { QSettings(QStringLiteral("Tarvento"), QStringLiteral("Corvane")).clear(); }

void PortDialogTest::preselectsTheRememberedPort_data() {
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("selected");

    // The remembered name matches a listed one regardless of letter case; without a match the
    // first listed port, ttyACM0, is selected.
    QTest::newRow("the same name") << QStringLiteral("ttyUSB1") << QStringLiteral("ttyUSB1");
    QTest::newRow("other letter case") << QStringLiteral("TTYusb1") << QStringLiteral("ttyUSB1");
    QTest::newRow("not listed") << QStringLiteral("ttyUSB7") << QStringLiteral("ttyACM0");
    QTest::newRow("nothing remembered") << QString() << QStringLiteral("ttyACM0");
}

void PortDialogTest::preselectsTheRememberedPort() {
    QFETCH(QString, remembered);
    QFETCH(QString, selected);
    // The empty row stores nothing at all rather than an empty value.
    if (!remembered.isEmpty()) {
        QSettings(QStringLiteral("Tarvento"), QStringLiteral("Corvane"))
            .setValue(QStringLiteral("SerialCom/Com"), remembered);
    }

    Rig rig({QStringLiteral("ttyACM0"), QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")});
    QString shown;
    QString caption;
    // The selection and caption are read while the dialog is still open, before Cancel ends
    // exec().
    const int result = rig.Run([&] {
        shown = rig.Ports()->currentText();
        caption = rig.dialog.windowTitle();
        rig.Press("cancel");
    });
    QCOMPARE(shown, selected);
    QCOMPARE(caption, QStringLiteral("Select Serial Com port"));
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(rig.messages.messages.isEmpty());
}

void PortDialogTest::listsAtMostTwentyPorts() {
    QStringList ports;
    // 25 names, of which only the first 20 are expected in the list.
    for (int i = 0; i < 25; ++i) ports.append(QStringLiteral("ttyUSB%1").arg(i));
    Rig rig(ports);
    QStringList listed;
    rig.Run([&] {
        for (int i = 0; i < rig.Ports()->count(); ++i) listed.append(rig.Ports()->itemText(i));
        rig.Press("cancel");
    });
    QCOMPARE(listed, ports.mid(0, 20));
}

void PortDialogTest::okTakesTheSelectedPort_data() {
    QTest::addColumn<bool>("typedInCapitals");
    QTest::newRow("a listed port") << false;
    QTest::newRow("typed in other letter case") << true;
}

// OK names the port; the frame then connects through it (and has it
// remembered once the connection is made), so the dialog never waits for a
// port to open.
void PortDialogTest::okTakesTheSelectedPort() {
    QFETCH(bool, typedInCapitals);
    // The listed spelling is lower case; in the capitals row the edit text becomes "TTYUSB1" after
    // selecting it, and PortName() is still expected as "ttyusb1".
    const QString port = QStringLiteral("ttyusb1");
    Rig rig({QStringLiteral("ttyACM0"), port});
    const int result = rig.Run([&] {
        rig.Ports()->setCurrentIndex(1);
        if (typedInCapitals) rig.Ports()->setEditText(port.toUpper());
        rig.Press("ok");
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(rig.dialog.PortName(), port);
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(Remembered().isEmpty());
}

void PortDialogTest::okWithoutASelectionStaysOpen_data() {
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("typed");

    QTest::newRow("no ports") << QStringList() << QString();
    QTest::newRow("typed a port not listed") << QStringList{QStringLiteral("ttyUSB0")} << QStringLiteral("ttyUSB9");
}

void PortDialogTest::okWithoutASelectionStaysOpen() {
    QFETCH(QStringList, ports);
    QFETCH(QString, typed);

    Rig rig(ports);
    bool openAfterOk = false;
    QStringList messagesAfterOk;
    const int result = rig.Run([&] {
        if (!typed.isEmpty()) rig.Ports()->setEditText(typed);
        rig.Press("ok");
        // Read before Cancel, since Cancel closes the dialog and hides whether OK left it open.
        openAfterOk = rig.dialog.isVisible();
        messagesAfterOk = rig.messages.messages;
        rig.Press("cancel");
    });
    QVERIFY(openAfterOk);
    QCOMPARE(messagesAfterOk, QStringList{QString::fromLatin1(kNoPortSelected)});
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(Remembered().isEmpty());
}

// A device path the list does not hold (a pseudo-terminal, a by-id link) is
// taken as typed.
void PortDialogTest::okTakesATypedDevicePath() {
    // A running meter gives a real device path that is not in the list.
    sim::VirtualMeter meter;
    QVERIFY2(meter.Start(), meter.ErrorText().c_str());
    Rig rig({QStringLiteral("ttyUSB0")});
    const int result = rig.Run([&] {
        rig.Ports()->setEditText(MeterPath(meter));
        rig.Press("ok");
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(rig.messages.messages.isEmpty());
    QCOMPARE(rig.dialog.PortName(), MeterPath(meter));
}

void PortDialogTest::scanFindsTheFirstMeter() {
    sim::VirtualMeter other;
    sim::VirtualMeter meter;
    QVERIFY2(other.Start(), other.ErrorText().c_str());
    QVERIFY2(meter.Start(), meter.ErrorText().c_str());
    sim::MeterFaults faults;
    // The first port is missing and the second answers "*VER" with an error, so only the third is
    // a meter: three probes, three "Searching" lines, and the third path taken.
    faults.errorReply["*VER"] = "E01";  // answers, but not as a meter
    other.SetFaults(faults);
    const QStringList ports = {QString::fromLatin1(kMissingPort), MeterPath(other), MeterPath(meter)};

    Rig rig(ports);
    rig.dialog.SetScanning(true);
    QStringList searchingLines;
    QStringList captions;
    bool waitCursorUp = true;
    // Called on every probe; waitCursorUp stays true only if the wait cursor was up at each one.
    connect(&rig.dialog, &PortDialog::probing, [&](const QString&) {
        searchingLines.append(rig.dialog.findChild<QLabel*>(QStringLiteral("searching"))->text());
        captions.append(rig.dialog.windowTitle());
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitCursorUp = waitCursorUp && cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    });
    const int result = rig.Run();

    QStringList expectedLines;
    for (const QString& port : ports) expectedLines.append(QStringLiteral("Searching %1...").arg(port));
    QCOMPARE(searchingLines, expectedLines);
    QCOMPARE(captions, QStringList(3, QStringLiteral("Searching")));
    QVERIFY(waitCursorUp);
    // The wait cursor must be taken down again once the scan ends.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QCOMPARE(rig.messages.messages, QStringList{QStringLiteral("Device found: ") + MeterPath(meter)});
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(rig.dialog.PortName(), MeterPath(meter));
    QVERIFY(!rig.dialog.Scanning());
}

void PortDialogTest::scanWithoutAMeterFindsNothing() {
    sim::VirtualMeter other;
    QVERIFY2(other.Start(), other.ErrorText().c_str());
    sim::MeterFaults faults;
    faults.errorReply["*VER"] = "E01";
    other.SetFaults(faults);

    // Neither port yields a meter, so the scan ends rejected with a single message and nothing
    // remembered.
    Rig rig({QString::fromLatin1(kMissingPort), MeterPath(other)});
    rig.dialog.SetScanning(true);
    const int result = rig.Run();

    QCOMPARE(rig.messages.messages, QStringList{QStringLiteral("No device found")});
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(Remembered().isEmpty());
}

void PortDialogTest::closingEndsTheSearch_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("window closed") << false;
}

// Nothing answers on the ports and the probes would wait an hour: only the
// stop ends them, and the dialog with them.
void PortDialogTest::closingEndsTheSearch() {
    QFETCH(bool, byEscape);
    test::PtyPair silent;
    test::PtyPair otherSilent;
    const QString first = QString::fromStdString(silent.SlavePath());
    Rig rig({first, QString::fromStdString(otherSilent.SlavePath())});
    // With an hour to wait, no probe ends by itself; only closing the dialog ends it.
    rig.dialog.SetProbeAnswerTime(std::chrono::hours(1));
    rig.dialog.SetScanning(true);
    QStringList searchingLines;
    connect(&rig.dialog, &PortDialog::probing, &rig.dialog, [&] {
        searchingLines.append(rig.dialog.findChild<QLabel*>(QStringLiteral("searching"))->text());
        // Deferred to the event loop so the close arrives while the first probe waits, not inside
        // the probing emit; the second port is then never probed.
        QTimer::singleShot(0, &rig.dialog, [&] {
            if (byEscape) {
                QTest::keyClick(&rig.dialog, Qt::Key_Escape);
            } else {
                rig.dialog.close();
            }
        });
    });
    const int result = rig.Run();

    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(searchingLines, QStringList{QStringLiteral("Searching %1...").arg(first)});
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void PortDialogTest::aPortIsRememberedWhenAskedTo() {
    // An empty list: the dialog is never run, only its port name set and remembered.
    Rig rig({});
    rig.dialog.SetPortName(QStringLiteral("/dev/serial/by-id/usb-meter"));
    QVERIFY(Remembered().isEmpty());
    rig.dialog.RememberPort();
    QCOMPARE(Remembered(), QStringLiteral("/dev/serial/by-id/usb-meter"));
}

// A device path typed and taken is proposed the next time (it may not have
// connected: the user can mend it), until a listed port is chosen.
void PortDialogTest::proposesTheLastTypedPath() {
    Rig rig({QStringLiteral("ttyS0"), QStringLiteral("ttyS1")});
    const QString typed = QStringLiteral("/dev/pts/77");
    // One dialog run three times: the typed path is accepted and kept as TypedPath().
    QCOMPARE(rig.Run([&] {
        rig.Ports()->setEditText(typed);
        rig.Press("ok");
    }),
             int(QDialog::Accepted));
    QCOMPARE(rig.dialog.TypedPath(), typed);

    QString proposed;
    // The second run must propose the typed path, then choosing the listed ttyS1 clears
    // TypedPath().
    QCOMPARE(rig.Run([&] {
        proposed = rig.Ports()->currentText();
        rig.Ports()->setCurrentIndex(1);
        rig.Press("ok");
    }),
             int(QDialog::Accepted));
    QCOMPARE(proposed, typed);
    QCOMPARE(rig.dialog.PortName(), QStringLiteral("ttyS1"));
    QVERIFY(rig.dialog.TypedPath().isEmpty());

    // OK stored nothing in settings, so with TypedPath() cleared the third run falls back to the
    // list.
    QCOMPARE(rig.Run([&] {
        proposed = rig.Ports()->currentText();
        rig.Press("cancel");
    }),
             int(QDialog::Rejected));
    QCOMPARE(proposed, QStringLiteral("ttyS0"));  // nothing remembered: the first port
}

}  // namespace corvane

// Creates the application object the widgets need and runs each private slot in turn; the moc file
// is included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(corvane::PortDialogTest)
#include "PortDialogTest.moc"
