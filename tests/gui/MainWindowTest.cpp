/*
 * Exercises the main window through a test rig that bundles the frame, its meter session, a
 * virtual meter on a pseudo-terminal, a settable tick source and a recorder of the message boxes
 * the frame would show. Each test builds its own rig and usually connects first with ConnectFrame.
 * It then acts as a user would, by triggering the frame's actions or closing the frame, and waits
 * for the session to go idle. It checks three things: the bytes the virtual meter received, the
 * status-bar pane texts and action states, and the messages recorded. Number dialogs are answered
 * by arming AnswerNumberDialog or CancelNumberDialog before the trigger that opens them, because
 * the trigger does not return until the dialog is done. Local helpers count paints, count menu
 * items holding an action, and read a changed figure by name.
 */
#include "gui/windows/MainWindow.h"

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "automation/AutomationClient.h"
#include "base/TickSource.h"
#include "gui/app/QtSessionObserver.h"
#include "gui/menus/WavelengthPopups.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/NeedleWindow.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/ToolWindow.h"
#include "measure/AcquisitionEngine.h"
#include "presentation/CommandRules.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/gui/FrameRig.h"
#include "tests/gui/RecordingMessages.h"
#include "tests/support/RuntimeFolder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    // Installing itself as the widget's event filter means every event sent to that widget passes
    // through eventFilter below first, paints included.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    // Sees the event before the widget does and only looks at its type.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        // Returning false lets the paint go on to the widget, so counting never stops the view
        // from drawing.
        return false;
    }
    // Read by the test after its waits; it only grows, so "at least two" means the view repainted
    // at least twice after the counter was installed.
    int count = 0;
};
using test::AnswerNumberDialog;
using test::CancelNumberDialog;
using test::Rig;

// The settings commands the menus and the tool bar carry.
constexpr SettingsCommand kSettingsCommands[] = {
    SettingsCommand::None,
    SettingsCommand::Offset,
    SettingsCommand::Multiplier,
    SettingsCommand::Watt,
    SettingsCommand::Dbm,
    SettingsCommand::EnergyMode,
    SettingsCommand::TrigLevel,
    SettingsCommand::Anticipation,
    SettingsCommand::Attenuator,
    SettingsCommand::MaxAnalogOut,
    SettingsCommand::AnalogOutDelay,
    SettingsCommand::ZeroOffsetMenu,
    SettingsCommand::ZeroOffsetToolBar,
    SettingsCommand::AboutDevice,
};

// How many items of the menu and its sub-menus carry the action.
int ItemsWith(const QMenu& menu, const QAction* wanted) {
    // The total includes sub-menus at any depth, so an action placed in a menu and again in one of
    // its sub-menus counts twice.
    int count = 0;
    for (const QAction* action : menu.actions()) {
        if (action == wanted) ++count;
        // Recurses into each sub-menu and adds its own total; the action holding a sub-menu is
        // also checked against the wanted one first.
        if (const QMenu* sub = action->menu()) count += ItemsWith(*sub, wanted);
    }
    return count;
}

// One figure a settings command changes, by name.
float Figure(const Rig& rig, const QString& name) {
    // Both the device state and the engine snapshot are fetched again on every call, so the figure
    // reflects the session after the command has run and WaitIdle has returned.
    const DeviceState state = rig.session.State();
    const EngineSnapshot snapshot = rig.session.Snapshot();
    if (name == "userOffset") return state.userOffset;
    if (name == "userMultiplier") return state.userMultiplier;
    if (name == "triggerLevel") return state.triggerLevel;
    if (name == "maxAnalogOutput") return state.maxAnalogOutput;
    // Integer fields are cast to float so that a single float data column can hold every expected
    // value, for example energyMode 0 or attenuator 1.
    if (name == "energyMode") return static_cast<float>(state.energyMode);
    if (name == "anticipation") return static_cast<float>(state.anticipation);
    if (name == "attenuator") return static_cast<float>(state.attenuator);
    if (name == "powerInDbm") return static_cast<float>(snapshot.view.powerInDbm);
    if (name == "rawValue") return snapshot.rawValue;
    // A name that matches no branch stops the whole run instead of returning a value, so a
    // misspelt figure in a data row cannot pass unnoticed.
    qFatal("unknown figure %s", qPrintable(name));
}

}  // namespace

// Every private slot is a test that Qt Test runs in declaration order; the _data slots feed rows
// to the test of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Test mode sends QStandardPaths' writable locations to test-only folders, so nothing the
    // frame stores there lands among the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void commandRulesFollowTheConnection() {
        Rig rig;
        using enum FrameCommand;
        auto enabled = [&](MenuCommand command) { return rig.frame.Action(command)->isEnabled(); };
        // The action states are refreshed from the command rules before the first checks, since no
        // session event has yet done so for this new frame.
        rig.frame.UpdateCommandStates();
        QVERIFY(enabled(Connect) && enabled(ConnectButton) && enabled(AutoConnect));
        QVERIFY(!enabled(Disconnect) && !enabled(DisconnectButton) && !enabled(SettingsCommand::SendSerialCommand));
        QVERIFY(enabled(AboutApplication));
        QCOMPARE(rig.frame.PaneText(0), QStringLiteral("Disconnected"));

        rig.ConnectFrame();
        QVERIFY(rig.session.IsConnected());
        QVERIFY(!enabled(Connect) && !enabled(ConnectButton) && !enabled(AutoConnect));
        QVERIFY(enabled(Disconnect) && enabled(DisconnectButton) && enabled(SettingsCommand::SendSerialCommand));
        // Connection time starts at zero, so pane 0 reads 00:00:00 until the tick source is moved.
        QCOMPARE(rig.frame.PaneText(0), QStringLiteral("Connected : 00:00:00"));
        QCOMPARE(rig.frame.PaneText(1), QString());
        // Pane 2 holds the meter's wavelength while connected; after the disconnect below it is
        // empty.
        QCOMPARE(rig.frame.PaneText(2), QStringLiteral("1064 nm"));
        QCOMPARE(rig.frame.PaneText(3), QString());
        QTemporaryDir folder;
        // A raw recording is started on a temporary file so that the REC pane can be checked after
        // the link is gone.
        QVERIFY(rig.session.StartRecording(folder.filePath(QStringLiteral("run.dat")).toStdString(), RecordingKind::Raw)
                    .ok());
        rig.frame.Disconnect();
        rig.WaitIdle();
        QCOMPARE(rig.frame.PaneText(0), QStringLiteral("Disconnected"));
        QCOMPARE(rig.frame.PaneText(2), QString());
        QCOMPARE(rig.frame.PaneText(3), QStringLiteral("REC"));  // recording shows while disconnected too
    }

    void attenuatorPaneAndWavelengthPopupFollowTheHead_data() {
        QTest::addColumn<int>("headVersion");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("attenuator");
        QTest::addColumn<QString>("attPane");
        QTest::addColumn<QStringList>("firstItems");
        // Each row gives the head version the virtual meter reports, its head kind and attenuator
        // flag, and expects the ATT pane text and the first entries of the Wavelength popup.
        QTest::newRow("3001") << 3001 << int(sim::HeadKind::Power) << 0 << QString()
                              << QStringList{"Custom", "193", "213"};
        QTest::newRow("3002") << 3002 << int(sim::HeadKind::Power) << 0 << QString()
                              << QStringList{"193", "248", "266"};
        QTest::newRow("3003") << 3003 << int(sim::HeadKind::Photodiode) << 1 << QStringLiteral("ATT")
                              << QStringList{"Custom"};
    }
    void attenuatorPaneAndWavelengthPopupFollowTheHead() {
        QFETCH(int, headVersion);
        QFETCH(int, head);
        QFETCH(int, attenuator);
        QFETCH(QString, attPane);
        QFETCH(QStringList, firstItems);
        sim::MeterConfig config;
        config.headVersion = headVersion;
        config.head = static_cast<sim::HeadKind>(head);
        config.attenuator = attenuator;
        Rig rig(config);
        rig.ConnectFrame();
        // The Wavelength popup is expected as the first item of the Settings menu.
        QMenu* kept = rig.frame.SettingsMenu()->actions().first()->menu();
        QVERIFY(kept != nullptr);
        QCOMPARE(kept->title(), QStringLiteral("Wavelength"));
        QStringList labels;
        for (QAction* action : kept->actions()) labels << action->text();
        // Only the leading entries are compared, as many as the row lists; for the 3003 row that
        // is just "Custom".
        QCOMPARE(labels.mid(0, firstItems.size()), firstItems);
        int wavelengthPopups = 0;
        // Counts every sub-menu titled Wavelength in the Settings menu, so a second popup next to
        // the first would fail the test.
        for (QAction* action : rig.frame.SettingsMenu()->actions()) {
            wavelengthPopups += action->menu() && action->menu()->title() == QStringLiteral("Wavelength");
        }
        QCOMPARE(wavelengthPopups, 1);
        // Pane 1 reads "ATT" only in the row whose meter reports an attenuator; the others leave
        // it empty.
        QCOMPARE(rig.frame.PaneText(1), attPane);
    }

    void connectAndDisconnectEndToEnd() {
        Rig rig;
        QCOMPARE(rig.frame.windowTitle(), QStringLiteral("No Comm - Corvane"));
        rig.ConnectFrame();
        // Connecting sends these five commands in this order and nothing else.
        QCOMPARE(rig.Names(), (std::vector<std::string>{"*VER", "*F02", "*SNN", "*CMD", "*CAU"}));
        QCOMPARE(rig.frame.windowTitle(), QString::fromStdString(rig.meter.DevicePath()) + " - Corvane");
        rig.ConnectFrame();  // while connected: nothing
        // The count stays at five, so the second ConnectFrame sent nothing.
        QCOMPARE(rig.meter.Commands().size(), std::size_t{5});
        rig.frame.Disconnect();
        rig.WaitIdle();
        QVERIFY(!rig.session.IsConnected());
        // Disconnecting adds "*CSU" as the sixth command.
        QCOMPARE(rig.meter.Commands().back(), std::string("*CSU"));
        rig.CloseFrame();  // closing while disconnected writes nothing more
        QCOMPARE(rig.meter.Commands().size(), std::size_t{6});
        QVERIFY(rig.messages.messages.isEmpty());
    }

    void closingWhileConnectedStopsTheMeterOnce() {
        Rig rig;
        rig.ConnectFrame();
        rig.CloseFrame();
        QVERIFY(!rig.session.IsConnected());
        const std::string received = rig.meter.Received();
        // "*CSU" must be the last four bytes received.
        QCOMPARE(received.substr(received.size() - 4), std::string("*CSU"));
        // find returns the first match, and it equals the position of the last four bytes, so
        // "*CSU" was sent exactly once.
        QCOMPARE(received.find("*CSU"), received.size() - 4);
    }

    void aVersionWithoutReplyLeavesNoConnection() {
        Rig rig;
        sim::MeterFaults faults;
        // With no reply to "*VER", the connection must fail at its first command.
        faults.noReply = {"*VER"};
        rig.meter.SetFaults(faults);
        rig.frame.Connect();
        rig.WaitIdle();
        QVERIFY(!rig.session.IsConnected());
        QCOMPARE(rig.frame.windowTitle(), QStringLiteral("No Comm - Corvane"));
        // A failure: the warning icon, the plain sentence before the link's words.
        const QString path = QString::fromStdString(rig.meter.DevicePath());
        const QString noAnswer =
            QStringLiteral("No meter answered on %1 in time. Is it switched on, and is this its port?\n\n").arg(path);
        // The box appears after the failed connect has been reported, hence the retrying compare.
        // The expected text turns the constant's CRLF line ends into LF, because the boxes show
        // plain line ends.
        QTRY_COMPARE(rig.messages.warnings,
                     QStringList{noAnswer + QString::fromLatin1(kCommunicationProblem).replace("\r\n", "\n")});
        QVERIFY(rig.messages.messages.isEmpty());
        // Nothing follows "*VER", so the failed connect sends neither the later start-up commands
        // nor "*CSU".
        QCOMPARE(rig.Names(), std::vector<std::string>{"*VER"});
    }

    // A port that does not open is said, its text as the port gives it
    // (UTF-8: a path, the system's wording), and nothing is remembered.
    void aPortThatDoesNotOpenIsSaidInUtf8() {
        Rig rig;
        // A port name with a non-ASCII letter shows whether the path keeps its UTF-8 form all the
        // way into the message.
        rig.frame.SetCommandLinePort(QStringLiteral("/dev/corvane-caméra"));
        rig.frame.Connect();
        rig.WaitIdle();
        QVERIFY(!rig.session.IsConnected());
        // A failure, under the warning icon: the plain sentence first, then
        // the port's own words as they stand.
        QTRY_COMPARE(rig.messages.warnings.size(), 1);
        QVERIFY(rig.messages.messages.isEmpty());
        const QString& told = rig.messages.warnings[0];
        // Only the fixed opening is compared exactly, because the text after the error number
        // comes from the system's own wording.
        QVERIFY2(told.startsWith(QStringLiteral("The meter on /dev/corvane-caméra cannot be opened: there is no such "
                                                "device. Is it plugged in?\n\nOpen(): open() failed\n: (2) ")),
                 qPrintable(told));
        // The device path appears again further on and must still carry its accented letter.
        QVERIFY2(told.contains(QStringLiteral("There is no device /dev/corvane-caméra.")), qPrintable(told));
        QCOMPARE(rig.frame.windowTitle(), QStringLiteral("No Comm - Corvane"));
    }

    void connectionPaneCountsTheTimeConnected() {
        Rig rig;
        rig.ConnectFrame();
        const std::uint32_t start = rig.ticks.Now();
        // 1,000 ms shows 00:00:01, and 3,605,000 ms is 1 h 0 min 5 s, shown as 01:00:05. 25 h
        // (90,000,000 ms) shows 01:00:00, so the hours shown wrap after 24.
        const std::pair<std::uint32_t, QString> steps[] = {
            {1000, "Connected : 00:00:01"},
            {3605000, "Connected : 01:00:05"},
            {25u * 3600 * 1000, "Connected : 01:00:00"},
        };
        for (const auto& [elapsed, text] : steps) {
            // Time is moved only through the rig's tick source; the pane updates on its own timer,
            // so the compare retries until it catches up.
            rig.ticks.Set(start + elapsed);
            QTRY_COMPARE(rig.frame.PaneText(0), text);
        }
    }

    void wavelengthChoiceSendsAndTheCheckFollowsTheReply() {
        Rig rig;
        rig.ConnectFrame();
        QAction* item532 = rig.WavelengthItem(0, "532");
        QAction* item1064 = rig.WavelengthItem(0, "1064");
        item532->trigger();
        rig.WaitIdle();
        // Each preset sends its wavelength as a five-digit field after "*PWC".
        QCOMPARE(rig.meter.Commands().back(), std::string("*PWC00532"));
        QVERIFY(item532->isChecked());
        QVERIFY(!item1064->isChecked());

        // 1064.9 typed into the Custom dialog goes out as 01064, so the fraction is dropped rather
        // than rounded up to 1065.
        AnswerNumberDialog("1064.9");
        rig.WavelengthItem(0, "Custom")->trigger();
        rig.WaitIdle();
        QCOMPARE(rig.meter.Commands().back(), std::string("*PWC01064"));
        // The 1064 mark moves only after the meter's reply to the custom value has been handled.
        QVERIFY(item1064->isChecked());

        // No wait cursor covers the dialog or its refusal.
        bool cursorOverDialog = true;
        // The flag starts true, so if this zero-time timer never fired while the dialog was up,
        // the check below would fail.
        QTimer::singleShot(0, [&] { cursorOverDialog = QGuiApplication::overrideCursor() != nullptr; });
        // 192.5 is refused before anything is sent: the last command is still the earlier
        // "*PWC01064".
        AnswerNumberDialog("192.5");
        rig.WavelengthItem(0, "Custom")->trigger();
        QCOMPARE(rig.meter.Commands().back(), std::string("*PWC01064"));  // nothing sent
        QCOMPARE(rig.messages.messages, QStringList{"This wavelength is not available!"});
        QVERIFY(!cursorOverDialog);
        // The recorder counts boxes shown while an override cursor was set; it must be zero for
        // the refusal too.
        QCOMPARE(rig.messages.shownUnderWaitCursor, 0);

        // Only the meter's reply moves a mark: a click while no meter is
        // connected (nothing is sent) leaves every mark as it was.
        rig.frame.Disconnect();
        rig.WaitIdle();
        // trigger() on a checkable action flips its mark; the next check shows that the frame
        // undoes that flip when nothing goes to the meter.
        item532->trigger();
        QVERIFY(!item532->isChecked());
        // Even after a full refresh of the rules the mark stays on 1064, the last value the meter
        // confirmed.
        rig.frame.UpdateCommandStates();
        QVERIFY(item1064->isChecked());
        QVERIFY(!item532->isChecked());
    }

    // Recording from the window appends to the chosen file, shows "REC" while
    // it runs and ends with "Stop Saving"; a cancelled choice changes nothing,
    // nor does a file that is not a regular one, which is refused by name.
    void recordingAppendsToTheChosenFile() {
        sim::MeterConfig config = sim::MeterConfig::Steady();
        // A steady meter with a 20 ms reading period fills the file quickly with identical lines.
        config.readingPeriod = milliseconds(20);
        Rig rig(config);
        rig.ConnectFrame();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("run.dat"));
        // Reopens the file on every call, so each read sees what the recording has flushed so far.
        auto fileText = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The nine bytes "earlier\r\n" must survive at the head of the file, which proves the
            // recording appends.
            file.write("earlier\r\n");
        }
        // A chooser returning an empty string stands for a cancelled dialog: no recording starts
        // and nothing is shown.
        rig.frame.SetDataFileChooser([](const QString&) { return QString(); });
        rig.frame.Action(SettingsCommand::StartSavingRaw)->trigger();
        QVERIFY(!rig.session.Snapshot().Recording());
        const QString fifo = folder.filePath(QStringLiteral("pipe.dat"));
        // Permission 0600 makes a named pipe at the chosen path; it must be refused by its kind
        // and named in one warning.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        rig.frame.SetDataFileChooser([&](const QString&) { return fifo; });
        rig.frame.Action(SettingsCommand::StartSavingRaw)->trigger();
        QVERIFY(!rig.session.Snapshot().Recording());
        QCOMPARE(rig.messages.warnings,
                 QStringList{QStringLiteral("Cannot record to %1: it is a FIFO, not a regular file.").arg(fifo)});

        rig.frame.SetDataFileChooser([&](const QString&) { return path; });
        rig.frame.Action(SettingsCommand::StartSavingRaw)->trigger();
        QVERIFY(rig.session.Snapshot().Recording());
        QCOMPARE(rig.frame.PaneText(3), QStringLiteral("REC"));
        // The pre-written line has one CRLF, so six CRLFs mean at least five recorded lines before
        // the recording is stopped.
        QTRY_VERIFY(fileText().count("\r\n") >= 6);
        rig.frame.Action(SettingsCommand::StopSaving)->trigger();
        QVERIFY(!rig.session.Snapshot().Recording());
        QCOMPARE(rig.frame.PaneText(3), QString());

        const QByteArray text = fileText();
        QVERIFY(text.startsWith("earlier\r\n"));
        // Splitting on LF leaves each line's CR at its end; skipping the first nine bytes drops
        // the pre-written line.
        const QList<QByteArray> lines = text.mid(9).split('\n');
        QVERIFY(lines.size() >= 6);
        // The split ends in an empty piece only when the file ends with a line end, so no
        // half-written line is left behind.
        QCOMPARE(lines.last(), QByteArray());  // whole lines only
        // Every recorded line has the same fixed text, because the steady meter reports the same
        // value at each reading.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) QCOMPARE(lines[i], QByteArray("0.012299999595\r"));
    }

    // Closing the window while a reply is awaited hides it at once; the
    // command ends first (its reply, or its time-out, which closes the port),
    // then "*CSU" goes out, and nothing is shown once the window is gone.
    void closingDuringAWaitLetsTheCommandEndFirst_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("the reply comes") << true;
        QTest::newRow("no reply") << false;
    }
    void closingDuringAWaitLetsTheCommandEndFirst() {
        QFETCH(bool, answered);
        Rig rig;
        rig.ConnectFrame();
        rig.frame.show();
        sim::MeterFaults faults;
        // One row answers after 200 ms; the other never answers, so the command can only end by
        // its time-out.
        if (answered) faults.replyDelay["*PWC"] = milliseconds(200);
        else faults.noReply = {"*PWC"};
        rig.meter.SetFaults(faults);
        rig.meter.ClearReceived();
        // The command is sent directly through the session rather than through a menu, so its
        // outcome can be waited on below.
        Outcome<void> send = rig.session.Send(MeterCommand{"*PWC00532", 400});
        // Closing happens only once the meter has the command, so the close falls inside the wait.
        QVERIFY(rig.meter.WaitForCommand("*PWC", milliseconds(2000)));
        rig.CloseFrame();
        // get() waits for the command's outcome; it succeeds only in the row where the meter
        // answers.
        QCOMPARE(send.get().ok(), answered);
        QVERIFY(!rig.session.IsConnected());
        // Without a reply the time-out closes the port, so no "*CSU" follows; with a reply, "*CSU"
        // comes after the command, never before.
        QCOMPARE(rig.meter.Received(), std::string(answered ? "*PWC00532*CSU" : "*PWC00532"));
        // The answered command still updates the state even though the window is already closed.
        if (answered) QCOMPARE(rig.session.State().wavelength, 532);
        // Gives any late queued notice time to run, so a box shown after closing would be recorded
        // and fail the check.
        QTest::qWait(100);
        QVERIFY(rig.messages.messages.isEmpty());
    }

    // Each settings command through its menu item (or button): what the meter
    // received, and the figure it changed. "figure" empty: the bytes tell all.
    void settingsCommandsSendThroughTheSession_data() {
        using enum SettingsCommand;
        using sim::HeadKind;
        QTest::addColumn<SettingsCommand>("command");
        QTest::addColumn<int>("head");
        QTest::addColumn<QString>("typed");  // the number dialog's answer, if it has one
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<float>("value");
        const int power = int(HeadKind::Power);
        const int energy = int(HeadKind::Energy);
        const int photodiode = int(HeadKind::Photodiode);
        // "None" sends a zero offset and a unit multiplier. The rig starts with multiplier 2.0, so
        // the expected 1.0 shows the reset took effect.
        QTest::newRow("None") << None << power << ""
                              << "*OFF00000000*MUL00000001"
                              << "userMultiplier" << 1.0f;
        // The offset typed as 0.5 goes out with a leading minus, while the state keeps 0.5.
        QTest::newRow("Offset") << Offset << power << "0.5"
                                << "*OFF-00000.5"
                                << "userOffset" << 0.5f;
        // The cancelled dialog sends nothing and leaves the offset at 0.
        QTest::newRow("Offset cancelled") << Offset << power << "<cancel>"
                                          << ""
                                          << "userOffset" << 0.0f;
        // 1064 is sent with three significant digits as 1.06e3, and the state holds the sent 1060,
        // not the typed value.
        QTest::newRow("Multiplier") << Multiplier << power << "1064"
                                    << "*MUL001.06e3"
                                    << "userMultiplier" << 1060.0f;  // three significant digits go out
        // Watt and dBm change only the view choice and send nothing to the meter.
        QTest::newRow("Watt") << Watt << power << ""
                              << ""
                              << "powerInDbm" << 0.0f;
        QTest::newRow("dBm") << Dbm << power << ""
                             << ""
                             << "powerInDbm" << 1.0f;
        // An energy head starts with energyMode 1; the command sends "*CMX" and the state becomes
        // 0.
        QTest::newRow("Energy Mode") << EnergyMode << energy << ""
                                     << "*CMX"
                                     << "energyMode" << 0.0f;
        // 0.00001 goes out as a mantissa and exponent, "00001e-5", and the state holds 1e-5.
        QTest::newRow("Trig Level") << TrigLevel << energy << "0.00001"
                                    << "*TLC00001e-5"
                                    << "triggerLevel" << 1e-5f;
        QTest::newRow("Anticipation") << Anticipation << power << ""
                                      << "*ANF"
                                      << "anticipation" << 0.0f;
        // Switching the attenuator on a photodiode head is followed by a re-read of wavelength and
        // set-up, all in this order.
        QTest::newRow("Attenuator") << Attenuator << photodiode << ""
                                    << "*ATT*PWC01064*F02*SNN*CMD"
                                    << "attenuator" << 1.0f;
        QTest::newRow("Max Analog Out") << MaxAnalogOut << power << "2.5"
                                        << "*AOB000002.5"
                                        << "maxAnalogOutput" << 2.5f;
        QTest::newRow("Analog Out Delay") << AnalogOutDelay << power << "3"
                                          << "*AOD00000003"
                                          << "" << 0.0f;
        QTest::newRow("Zero Offset") << ZeroOffsetMenu << power << ""
                                     << "*SOU"
                                     << "" << 0.0f;
        // The tool-bar Zero Offset with an energy head sends nothing and brings the raw reading to
        // 0.
        QTest::newRow("Zero Offset, energy head, button") << ZeroOffsetToolBar << energy << ""
                                                          << ""
                                                          << "rawValue" << 0.0f;
        QTest::newRow("About Device") << AboutDevice << power << ""
                                      << "*VER"
                                      << "" << 0.0f;
    }
    void settingsCommandsSendThroughTheSession() {
        QFETCH(SettingsCommand, command);
        QFETCH(int, head);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, figure);
        QFETCH(float, value);
        sim::MeterConfig config;
        config.head = static_cast<sim::HeadKind>(head);
        // Version 3003 is taken for the photodiode head, as in the popup test, so the attenuator
        // row has its attenuator.
        if (config.head == sim::HeadKind::Photodiode) config.headVersion = 3003;  // the head with an attenuator
        config.userMultiplier = 2.0f;
        Rig rig(config);
        rig.ConnectFrame();
        QVERIFY(rig.session.IsConnected());
        // Start from the other state, so the command has something to change.
        if (figure == "powerInDbm") {
            ViewChoices view = rig.session.Snapshot().view;
            view.powerInDbm = value == 0.0f ? 1 : 0;
            rig.session.SetView(view);
        }
        // The rawValue row first waits for a non-zero reading; a 0 afterwards can then only come
        // from the command.
        if (figure == "rawValue") QTRY_VERIFY(rig.session.Snapshot().rawValue != 0.0f);
        rig.frame.UpdateCommandStates();
        rig.meter.ClearReceived();
        // The dialog answer is armed before the trigger because the trigger opens the modal number
        // dialog and returns only after it closes.
        if (typed == "<cancel>") CancelNumberDialog();
        else if (!typed.isEmpty()) AnswerNumberDialog(typed);
        rig.frame.Action(command)->trigger();
        rig.WaitIdle();
        // Received was cleared just before the trigger, so it holds exactly this command's bytes,
        // concatenated without separators.
        QCOMPARE(QString::fromStdString(rig.meter.Received()), sent);
        if (!figure.isEmpty()) QCOMPARE(Figure(rig, figure), value);
        if (command == SettingsCommand::AboutDevice) {
            // About Device shows the version text the meter returned, converted for display, under
            // its own caption and without a wait cursor.
            QCOMPARE(rig.messages.messages, QStringList{FromMessageText(rig.session.State().versionText)});
            QCOMPARE(rig.messages.captions, QStringList{QStringLiteral("About Device...")});
            QCOMPARE(rig.messages.shownUnderWaitCursor, 0);
        } else {
            QVERIFY(rig.messages.messages.isEmpty());
        }
        // No command may leave an application-wide override cursor behind.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // Disconnected from an energy head: "Trig Level..." alone stays enabled.
    void settingsCommandsFollowTheirRulesWhenDisconnected() {
        sim::MeterConfig config;
        config.head = sim::HeadKind::Energy;
        Rig rig(config);
        rig.ConnectFrame();
        rig.frame.Disconnect();
        rig.WaitIdle();
        // The state kept after the disconnect still shows the energy head's mode.
        const DeviceState state = rig.session.State();
        QCOMPARE(state.energyMode, 1);
        for (SettingsCommand command : kSettingsCommands) {
            QAction* action = rig.frame.Action(command);
            QVERIFY(action != nullptr);
            // Each action is compared with what the command's rule gives for this same state, its
            // checked mark only when the rule defines one.
            const CommandUiState rule = Describe(command).rule(state, false, false);
            QCOMPARE(action->isEnabled(), rule.enabled);
            if (rule.checked) QCOMPARE(action->isChecked(), *rule.checked);
        }
        QVERIFY(rig.frame.Action(SettingsCommand::TrigLevel)->isEnabled());
    }

    // Every command of the table is one item of the menus, with the table's
    // text and check mark; the tool bar's Zero Offset shares the menu item.
    void everyCommandOfTheTableIsOneMenuItem() {
        Rig rig;
        for (const SettingsCommandDescriptor& descriptor : SettingsCommandTable()) {
            // The caption is converted the same way for display, so action text and table text
            // must match exactly.
            const QString caption = FromUiText(descriptor.caption);
            const QAction* action = rig.frame.Action(descriptor.command);
            QVERIFY2(action != nullptr, qPrintable(caption));
            QCOMPARE(action->text(), caption);
            QCOMPARE(action->isCheckable(), descriptor.checkable);
            int items = 0;
            // Counts over every top-level menu and its sub-menus; one item in all means no command
            // is missing or duplicated.
            for (const QAction* menu : rig.frame.menuBar()->actions()) items += ItemsWith(*menu->menu(), action);
            QCOMPARE(items, 1);
        }
    }

    void presetsNeedTheirMaskBit() {
        sim::MeterConfig config;
        config.wavelengthMask = 1 << 16;  // 1064 nm only
        Rig rig(config);
        rig.frame.UpdateCommandStates();
        QVERIFY(!rig.WavelengthItem(0, "1064")->isEnabled());  // no meter has told its mask yet
        rig.ConnectFrame();
        // The mask arrives with the connection: after it only 1064 is enabled among the presets,
        // while Custom is not gated by the mask.
        QVERIFY(rig.WavelengthItem(0, "1064")->isEnabled());
        QVERIFY(!rig.WavelengthItem(0, "532")->isEnabled());
        QVERIFY(rig.WavelengthItem(0, "Custom")->isEnabled());
    }

    // A Zero Offset with a photodiode head may wait 22 s for the meter. The
    // window never waits with it: it takes input, repaints and shows new
    // readings; the commands that would talk to the meter are disabled; and
    // closing it hides it at once, the session ending (with "*CSU" when the
    // port is still open) once the command has. The time-out is cut short here.
    void theWindowStaysAliveWhileAZeroOffsetWaits_data() {
        QTest::addColumn<bool>("answers");
        QTest::newRow("the meter answers after 1.2 s") << true;
        QTest::newRow("the meter never answers: a 2 s time-out") << false;
    }
    void theWindowStaysAliveWhileAZeroOffsetWaits() {
        QFETCH(bool, answers);
        sim::MeterConfig config;
        config.head = sim::HeadKind::Photodiode;
        config.readingPeriod = milliseconds(50);
        // The meter answers the zero after 1.2 s, unless the fault below removes the reply.
        config.zeroDuration = milliseconds(1200);
        config.MakeSteady();
        SessionTimings timings = test::FastTimings();
        // With the cap at 2 s the no-reply row ends by time-out in about 2 s.
        timings.link.replyTimeoutCap = milliseconds(2000);  // in place of the head's 22 s
        Rig rig(config, timings);
        rig.frame.show();
        rig.ConnectFrame();
        if (!answers) {
            sim::MeterFaults faults;
            faults.noReply = {"*SOU"};
            rig.meter.SetFaults(faults);
        }
        rig.meter.ClearReceived();
        // Counting begins only just before the trigger, so only paints during the wait are
        // counted.
        PaintCounter paints(rig.frame.Panel().View());
        const long readingsBefore = rig.session.Readings();
        QElapsedTimer waited;
        waited.start();
        // trigger() returns at once while the command is still in flight, which the next line
        // checks.
        rig.frame.Action(SettingsCommand::ZeroOffsetMenu)->trigger();

        QVERIFY(rig.session.CommandInFlight());
        QVERIFY(!rig.frame.Action(SettingsCommand::ZeroOffsetMenu)->isEnabled());
        QVERIFY(!rig.frame.Action(SettingsCommand::None)->isEnabled());
        QVERIFY(!rig.frame.Action(SettingsCommand::SendSerialCommand)->isEnabled());
        // Only the view shows a wait cursor; no override cursor is set, so other windows and any
        // boxes keep the normal one.
        QCOMPARE(rig.frame.Panel().View().cursor().shape(), Qt::WaitCursor);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        rig.frame.Action(FrameCommand::ShowHistogram)->trigger();  // what needs no meter still works
        QVERIFY(rig.frame.Panel().TimeGraph().isVisible());
        // Two 400 ms steps take 800 ms, less than the 1.2 s zero, so the command is still in
        // flight afterwards.
        for (const double level : {0.0456, 0.0567}) {  // the laser moves: the view follows
            rig.meter.SetLevel(level);
            QTest::qWait(400);
        }
        QVERIFY(rig.session.CommandInFlight());
        QVERIFY2(paints.count >= 2, qPrintable(QString::number(paints.count)));
        QVERIFY(rig.session.Readings() > readingsBefore);
        // The second level, 0.0567, shows in the view's text as a value starting "56.", so the
        // view followed the new readings during the wait.
        QVERIFY2(rig.frame.Panel().View().AccessibleText().startsWith(QStringLiteral("56.")),
                 qPrintable(rig.frame.Panel().View().AccessibleText()));

        QSignalSpy ended(&rig.frame, &MainWindow::sessionEnded);
        // close() hides the frame and its tool windows at once; sessionEnded comes only after the
        // command ends.
        rig.frame.close();
        QVERIFY(!rig.frame.isVisible());
        QVERIFY(!rig.frame.Panel().TimeGraph().isVisible());
        QCOMPARE(ended.count(), 0);  // the command is still on its way
        // Five seconds covers both the 1.2 s answer and the 2 s time-out.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        QVERIFY(waited.elapsed() >= (answers ? 1200 : 2000));
        // As in the earlier close test, a time-out closes the port, so "*CSU" goes out only after
        // an answer.
        QCOMPARE(rig.meter.Received(), std::string(answers ? "*SOU*CSU" : "*SOU"));
    }

    // The core's messages are UTF-8 (the system's wording in the user's
    // language); the boxes show them as they are, with plain line ends.
    void messagesShowTheirUtf8TextAsItIs() {
        test::RecordingMessages messages;
        QtSessionObserver notifier{messages};
        // The literal is split after "\xA9" because a \x escape takes every following hex digit,
        // and 'e' would otherwise join it.
        notifier.Message(
            "The connection to the meter was lost.\r\n"
            "ReadData(): read() failed: (5) Erreur d'entr\xC3\xA9"
            "e/sortie\n");
        notifier.Warning("3 \xC2\xB5W");
        // Both texts stay queued until ShowQueued shows them, and it returns how many it showed.
        QCOMPARE(notifier.ShowQueued(), 2);
        // The CRLF turns into LF, the trailing LF stays, and the UTF-8 é arrives as a single
        // character.
        QCOMPARE(messages.messages,
                 QStringList{QStringLiteral("The connection to the meter was lost.\n"
                                            "ReadData(): read() failed: (5) Erreur d'entrée/sortie\n")});
        QCOMPARE(messages.warnings, QStringList{QStringLiteral("3 µW")});
    }

    void toolWindowsFollowTheFrameAcrossMinimiseAndRestore() {
        Rig rig;
        ToolWindow& shownWindow = rig.frame.Panel().Needle();
        ToolWindow& closedWindow = rig.frame.Panel().Statistics();
        rig.frame.show();
        shownWindow.Show(true);
        QVERIFY(shownWindow.isVisible());
        // Minimising the frame hides the open tool window, but IsShown still reports 1, so
        // restoring shows it again.
        rig.frame.setWindowState(Qt::WindowMinimized);
        QVERIFY(!shownWindow.isVisible());
        QCOMPARE(shownWindow.IsShown(), 1);
        rig.frame.setWindowState(Qt::WindowNoState);
        QVERIFY(shownWindow.isVisible());
        QVERIFY(!closedWindow.isVisible());
        // The window that was never opened stays hidden after the restore.
        QCOMPARE(closedWindow.IsShown(), 0);
    }

    void theMainWindowShowsTheReading() {
        Rig rig;
        rig.frame.resize(420, 320);
        rig.frame.show();
        rig.ConnectFrame();
        // The screen is grabbed only once a non-zero reading has reached the engine, so the view
        // has something to draw.
        QTRY_VERIFY(rig.session.Engine().Snapshot().rawValue != 0.0f);
        const QImage image = rig.frame.grab().toImage();
        const QRect view = rig.frame.Panel().View().geometry();
        int dark = 0;
        // Samples the middle third of the view's height and middle half of its width; a 400×240
        // view gives rows 80–159 and columns 100–299, 16,000 pixels. More than 500 dark ones means
        // the reading was drawn.
        for (int y = view.top() + view.height() / 3; y < view.top() + 2 * view.height() / 3; ++y) {
            for (int x = view.left() + view.width() / 4; x < view.left() + 3 * view.width() / 4; ++x) {
                dark += qGray(image.pixel(x, y)) < 100;
            }
        }
        QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
    }

    // The meter is reached through a link, as udev's by-id links reach it;
    // it goes away, and comes back on another pseudo-terminal.
    void aMeterThatGoesAwayIsAwaitedAndTakenBack() {
        Rig rig;
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("meter"));
        // The meter is reached through a symbolic link in a temporary folder, which is later
        // pointed at a new device.
        QVERIFY(QFile::link(QString::fromStdString(rig.meter.DevicePath()), link));
        rig.frame.SetCommandLinePort(link);
        rig.ConnectFrame();
        QVERIFY(rig.session.IsConnected());
        rig.frame.show();  // the main view reads the session from its first showing on

        // The link now points at nothing that answers; the frame must keep retrying through the
        // link's name.
        rig.meter.GoAway();
        const QString reconnecting = QStringLiteral("Reconnecting to %1...").arg(link);
        QTRY_COMPARE(rig.frame.PaneText(0), reconnecting);
        QCOMPARE(rig.frame.windowTitle(), reconnecting + " - Corvane");
        // The last reading stays, dimmed under the words that say why.
        QTRY_VERIFY(rig.frame.Panel().View().AccessibleText().startsWith(QStringLiteral("Reconnecting...; last ")));
        QVERIFY(rig.frame.Action(FrameCommand::DisconnectButton)->isEnabled());
        // While reconnecting, only Disconnect is offered, so the user can abandon the wait.
        QVERIFY(!rig.frame.Action(FrameCommand::ConnectButton)->isEnabled());
        // Told in a box that blocks nothing, under the warning icon, and
        // nowhere else; it closes itself when the meter is back.
        QPointer<QMessageBox> lost;
        // The box is found by its object name among the frame's children, because it goes through
        // no recorder.
        QTRY_VERIFY((lost = rig.frame.findChild<QMessageBox*>(QStringLiteral("lostMeterMessage"))) != nullptr);
        QVERIFY(lost->isVisible());
        QCOMPARE(lost->windowModality(), Qt::NonModal);
        QCOMPARE(lost->icon(), QMessageBox::Warning);
        QVERIFY2(lost->text().startsWith(
                     QStringLiteral("The connection to the meter was lost: the meter on %1 was unplugged").arg(link)),
                 qPrintable(lost->text()));
        // The loss is not also reported through the recorded message or warning boxes.
        QVERIFY(rig.messages.messages.isEmpty() && rig.messages.warnings.isEmpty());

        sim::VirtualMeter back;
        QVERIFY(back.Start());
        QVERIFY(QFile::remove(link));
        // The link is replaced to point at the new meter's pseudo-terminal; reconnecting succeeds
        // only if the frame opens the link's path again.
        QVERIFY(QFile::link(QString::fromStdString(back.DevicePath()), link));
        QTRY_COMPARE_WITH_TIMEOUT(rig.frame.windowTitle(), link + " - Corvane", 5000);
        QVERIFY(rig.session.IsConnected());
        // The QPointer becomes null if the box was deleted, so either deleted or hidden counts as
        // closed.
        QTRY_VERIFY(lost.isNull() || !lost->isVisible());
        QTRY_VERIFY(!rig.frame.Panel().View().AccessibleText().contains(QStringLiteral("; last ")));  // live again
        const long before = rig.session.Readings();
        // The reading count must grow after reconnecting, which shows new readings are coming in.
        QTRY_VERIFY(rig.session.Readings() > before);
        QTRY_VERIFY(rig.frame.PaneText(0).startsWith(QStringLiteral("Connected")));
        QVERIFY(!rig.frame.Action(FrameCommand::ConnectButton)->isEnabled());
    }

    // While connected, the desktop program serves the automation socket and
    // runs what a script asks of the meter on its own thread.
    void theConnectedMeterIsServedOnTheAutomationSocket() {
        // Held for the whole test, as the automation socket is only checked while it is in scope.
        const test::RuntimeFolder runtime;
        Rig rig;
        rig.ConnectFrame();
        const std::string port = rig.meter.DevicePath();
        QVERIFY(AutomationClient::Served(port));
        std::atomic<bool> done{false};
        std::string answer;
        // The script runs on its own thread and only sets plain variables; the GUI thread waits
        // for the done flag.
        std::thread script([&] {
            Result<AutomationClient> client = AutomationClient::Connect(port);
            if (client.ok() && client.value().Send(R"({"op":"set","setting":"wavelength","value":532})").ok()) {
                const Result<std::string> line = client.value().ReadLine(std::chrono::seconds(5));
                if (line.ok()) answer = line.value();
            }
            done = true;
        });
        // The retrying wait keeps the event loop turning while the script runs, and the thread is
        // joined only once done is set.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 8000);
        script.join();
        QVERIFY2(answer.find(R"("ok":true)") != std::string::npos, answer.c_str());
        QCOMPARE(rig.session.State().wavelength, 532);
        rig.frame.Disconnect();
        rig.WaitIdle();
        // After the disconnect the port is no longer served.
        QVERIFY(!AutomationClient::Served(port));
    }

    // "Stability Report..." proposes the recording's file, makes the report
    // away from the window and opens it; a file it cannot report is named.
    void stabilityReportIsMadeAndOpened() {
        Rig rig;
        QTemporaryDir folder;
        const QString data = folder.filePath(QStringLiteral("run.dat"));
        const QString empty = folder.filePath(QStringLiteral("empty.dat"));
        {
            QFile file(data);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Writes 200 lines of a time and a value, for example i = 1 gives "0.100\t0.01231\r\n"
            // and i = 7 gives "0.700\t0.01230\r\n".
            for (int i = 1; i <= 200; ++i)
                file.write(QStringLiteral("%1\t0.0123%2\r\n").arg(i / 10.0, 0, 'f', 3).arg(i % 7).toLatin1());
            // Opening with WriteOnly creates the empty file; the temporary QFile closes it at
            // once.
            QFile(empty).open(QIODevice::WriteOnly);
        }
        QString chosen = data;
        QStringList proposals;
        QStringList opened;
        // The chooser records each proposal and returns the chosen path without showing a dialog.
        rig.frame.SetReportFileChooser([&](const QString& proposed) {
            proposals << proposed;
            return chosen;
        });
        // The opener only records paths, so no viewer is started.
        rig.frame.SetReportOpener([&](const QString& path) { opened << path; });

        rig.frame.Action(FrameCommand::StabilityReport)->trigger();
        // The report is made away from the window, so the test waits for the opener to be called.
        QTRY_COMPARE(opened.size(), 1);
        // The report is written next to the data file, with run.dat giving run.html.
        QCOMPARE(opened[0], folder.filePath(QStringLiteral("run.html")));
        QFile report(opened[0]);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(report.readAll().count("<svg"), 3);
        QVERIFY(rig.messages.messages.isEmpty() && rig.messages.warnings.isEmpty());

        chosen = empty;
        rig.frame.Action(FrameCommand::StabilityReport)->trigger();
        QTRY_COMPARE(rig.messages.warnings.size(), 1);  // a failure: the warning icon
        QVERIFY2(rig.messages.warnings[0].contains(empty), qPrintable(rig.messages.warnings[0]));
        // The empty file produces no report: the opener still has only its first call.
        QCOMPARE(opened.size(), 1);
        // The command is enabled again after the failure.
        QVERIFY(rig.frame.Action(FrameCommand::StabilityReport)->isEnabled());
        // No recording ran in this rig, so both proposals were empty.
        QCOMPARE(proposals, (QStringList{QString(), QString()}));
    }
};

}  // namespace corvane

// Creates the application object and runs each private slot of MainWindowTest; the .moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(corvane::MainWindowTest)
#include "MainWindowTest.moc"
