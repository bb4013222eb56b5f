/*
 * Drives the number, send-command and about dialogs on their own, without a main window. RunModal
 * queues the scripted user actions on a zero-delay timer, so they run inside exec()'s event loop,
 * and the test reads the result code once exec returns. RecordingMessages takes the place of
 * message boxes, so refusals become recorded text instead of blocking. The send tests use a
 * started VirtualMeter and a real MeterSession, then compare every byte the meter received.
 */
#include <functional>
#include <string>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/NumberDialog.h"
#include "gui/dialogs/SendCommandDialog.h"
#include "gui/menus/ToolBarIcons.h"
#include "presentation/NumberEntry.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/gui/RecordingMessages.h"
#include "tests/support/RecordingObserver.h"

namespace corvane {

namespace {

// Runs the dialog modally; `whileOpen` acts as the user once it is up.
int RunModal(QDialog& dialog, const std::function<void()>& whileOpen) {
    // The timer has to be queued before exec, which blocks until the dialog closes. With the
    // dialog as the timer's context, the action is dropped if the dialog is gone.
    QTimer::singleShot(0, &dialog, whileOpen);
    // exec returns QDialog::Accepted or QDialog::Rejected, which the tests compare as int.
    return dialog.exec();
}

// Returns the first line edit that findChild finds; each of these dialogs is driven through that
// one edit.
QLineEdit* Edit(QDialog& dialog) { return dialog.findChild<QLineEdit*>(); }
// Finds a button by its object name, such as "ok" or "cancel"; it gives null when there is none.
QPushButton* Button(QDialog& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }

}  // namespace

class SmallDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void numberEntry_data();
    void numberEntry();
    void numberOpensWithSixSignificantDigits();
    void cancelKeepsTheNumber();
    void sendWritesTheTextAndShowsTheAnswer_data();
    void sendWritesTheTextAndShowsTheAnswer();
    void sendSaysWhenTheWriteFails();
    void aboutShowsTheVersionAndTheApplicationIcon();
};

// The expected value is compared only for rows whose refusal is empty. For refused rows, the
// starting number must survive and the refusal must be the one message shown.
void SmallDialogsTest::numberEntry_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("expected");
    QTest::addColumn<QString>("refusal");  // empty: taken

    const QString notANumber = QString::fromLatin1(kPleaseEnterANumber);
    // The bound is exclusive: "-9.99e9" is taken, but "-1e10" itself gets this message.
    const QString tooLarge = QStringLiteral("Please enter a number between -1e10 and 1e10.");
    QTest::newRow("leading blanks") << QStringLiteral("  -3.5") << -3.5f << QString();
    QTest::newRow("unit after it") << QStringLiteral("7 volts") << 0.0f << notANumber;
    // A decimal comma gets a message of its own rather than the general one.
    QTest::newRow("decimal comma") << QStringLiteral("1,5") << 0.0f
                                   << QStringLiteral(
                                          "Please enter a number; the decimal sign is a point (1.5, not 1,5).");
    QTest::newRow("exponent") << QStringLiteral("1e-05") << 1e-5f << QString();
    QTest::newRow("just below 1e10") << QStringLiteral("-9.99e9") << -9.99e9f << QString();
    QTest::newRow("letters") << QStringLiteral("abc") << 0.0f << notANumber;
    QTest::newRow("nothing") << QString() << 0.0f << notANumber;
    // "nan" and "inf" are refused as not a number, not as out of range.
    QTest::newRow("nan") << QStringLiteral("nan") << 0.0f << notANumber;
    QTest::newRow("inf") << QStringLiteral("inf") << 0.0f << notANumber;
    QTest::newRow("too large for the meter") << QStringLiteral("4.93668e14") << 0.0f << tooLarge;
    QTest::newRow("-1e10") << QStringLiteral("-1e10") << 0.0f << tooLarge;
}

void SmallDialogsTest::numberEntry() {
    QFETCH(QString, typed);
    QFETCH(float, expected);
    QFETCH(QString, refusal);

    test::RecordingMessages messages;
    NumberDialog dialog(messages, nullptr);
    // Starting from 42 lets the refused rows show that a bad entry leaves Number() untouched.
    dialog.SetNumber(42.0f);
    bool openAfterOk = false;
    QStringList messagesAfterOk;
    const int result = RunModal(dialog, [&] {
        Edit(dialog)->setText(typed);
        Button(dialog, "ok")->click();
        // Visibility and messages are captured right after OK, before cancel. A refused entry
        // keeps the dialog open, and without the cancel click exec would never return.
        openAfterOk = dialog.isVisible();
        messagesAfterOk = messages.messages;
        if (openAfterOk) Button(dialog, "cancel")->click();
    });

    if (refusal.isEmpty()) {
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.Number(), expected);
        QVERIFY(messages.messages.isEmpty());
    } else {
        QVERIFY(openAfterOk);
        QCOMPARE(messagesAfterOk, QStringList{refusal});
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(dialog.Number(), 42.0f);
        // Exactly one message: cancelling after the refusal shows nothing more.
        QCOMPARE(messages.messages.size(), 1);
    }
}

void SmallDialogsTest::numberOpensWithSixSignificantDigits() {
    test::RecordingMessages messages;
    NumberDialog dialog(messages, nullptr);
    dialog.SetNumber(1e-5f);
    QString shown;
    const int result = RunModal(dialog, [&] {
        shown = Edit(dialog)->text();
        Button(dialog, "ok")->click();
    });
    // 1e-5 opens as "1e-05", and OK on that unchanged text gives back the same float.
    QCOMPARE(shown, QStringLiteral("1e-05"));
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.Number(), 1e-5f);
}

void SmallDialogsTest::cancelKeepsTheNumber() {
    test::RecordingMessages messages;
    NumberDialog dialog(messages, nullptr);
    dialog.SetNumber(2.5f);
    const int result = RunModal(dialog, [&] {
        Edit(dialog)->setText(QStringLiteral("9"));
        // Cancel throws away the typed "9", and no message is shown.
        Button(dialog, "cancel")->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(dialog.Number(), 2.5f);
    QVERIFY(messages.messages.isEmpty());
}

void SmallDialogsTest::sendWritesTheTextAndShowsTheAnswer_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");  // the last line of the answer area; empty: nothing sent
    QTest::newRow("a command") << QStringLiteral("*VER") << QStringLiteral("Version 1.25 Corvane virtual meter");
    // "*CSU" gets no reply from the meter, so the answer area ends with the one-second timeout
    // line.
    QTest::newRow("no reply") << QStringLiteral("*CSU") << QStringLiteral("No answer within 1 s.");
    // An empty text disables Send, so clicking it sends nothing and no answer is stored.
    QTest::newRow("nothing") << QString() << QString();
}

void SmallDialogsTest::sendWritesTheTextAndShowsTheAnswer() {
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    sim::VirtualMeter meter;
    QVERIFY2(meter.Start(), meter.ErrorText().c_str());
    test::RecordingObserver observer;
    MeterSession session(observer);
    QVERIFY(session.Open(meter.DevicePath()).get().ok());

    SendCommandDialog dialog(session);
    QString shown;
    bool sendEnabled = false;
    bool openAfterSend = false;
    const int result = RunModal(dialog, [&] {
        Edit(dialog)->setText(typed);
        // Send is read right after typing and must be enabled exactly when the text is not empty.
        sendEnabled = Button(dialog, "ok")->isEnabled();
        Button(dialog, "ok")->click();
        // The answer arrives from the session asynchronously; QTRY_VERIFY keeps processing events
        // until it appears, which gives the "no reply" row time for its one-second wait.
        if (!answer.isEmpty()) QTRY_VERIFY(dialog.LastAnswer().has_value());
        openAfterSend = dialog.isVisible();
        shown = dialog.findChild<QPlainTextEdit*>(QStringLiteral("answer"))->toPlainText();
        Button(dialog, "cancel")->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(openAfterSend);  // open for the next text
    QCOMPARE(sendEnabled, !typed.isEmpty());
    if (answer.isEmpty()) {
        QVERIFY(!dialog.LastAnswer().has_value());
        QVERIFY(shown.isEmpty());
    } else {
        QVERIFY(dialog.LastAnswer()->ok());
        // The answer area echoes the sent text after "> ", then the answer on the next line.
        QCOMPARE(shown, QStringLiteral("> ") + typed + QStringLiteral("\n") + answer);
    }
    // A marker written afterwards shows that the meter has seen all before it
    // (waited for whole: the "no reply" row's text is the marker too).
    QVERIFY(session.SendRaw("*CSU").get().ok());
    // Received holds every byte the meter took. Equality shows the typed text was written once,
    // with nothing added; the "nothing" row leaves only the marker.
    QTRY_COMPARE(QString::fromStdString(meter.Received()), typed + QStringLiteral("*CSU"));
}

void SmallDialogsTest::sendSaysWhenTheWriteFails() {
    sim::VirtualMeter meter;
    QVERIFY2(meter.Start(), meter.ErrorText().c_str());
    test::RecordingObserver observer;
    MeterSession session(observer);
    QVERIFY(session.Open(meter.DevicePath()).get().ok());
    // The meter goes away after the session opened, so the dialog's write is the one that fails.
    meter.GoAway();

    SendCommandDialog dialog(session);
    QString shown;
    const int result = RunModal(dialog, [&] {
        Edit(dialog)->setText(QStringLiteral("*VER"));
        Button(dialog, "ok")->click();
        QTRY_VERIFY(dialog.LastAnswer().has_value());  // written by the session's worker, after Send
        shown = dialog.findChild<QPlainTextEdit*>(QStringLiteral("answer"))->toPlainText();
        Button(dialog, "cancel")->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(dialog.LastAnswer().has_value());
    QVERIFY(!dialog.LastAnswer()->ok());
    // Gone while writing, or noticed by the receive pump just before.
    const Error& failure = dialog.LastAnswer()->error();
    QVERIFY(failure.kind == Failure::DeviceGone || failure.kind == Failure::NotConnected);
    // On failure, the error's own text takes the place of the answer under the echoed command.
    QCOMPARE(shown, QStringLiteral("> *VER\n") + QString::fromStdString(failure.text));
}

void SmallDialogsTest::aboutShowsTheVersionAndTheApplicationIcon() {
    AboutDialog dialog;
    const auto* version = dialog.findChild<QLabel*>(QStringLiteral("version"));
    QVERIFY(version != nullptr);
    // CORVANE_VERSION is a string literal, pasted onto the label's text at compile time.
    QCOMPARE(version->text(), QStringLiteral("Corvane Version " CORVANE_VERSION));

    const auto* icon = dialog.findChild<QLabel*>(QStringLiteral("icon"));
    QVERIFY(icon != nullptr);
    const QImage shown = icon->pixmap().toImage();
    QVERIFY(!shown.isNull());
    // The label's pixmap must match the application icon rendered at the label's size with device
    // pixel ratio 1.0.
    QCOMPARE(shown, ApplicationIcon().pixmap(icon->size(), 1.0).toImage());
}

}  // namespace corvane

QTEST_MAIN(corvane::SmallDialogsTest)
#include "SmallDialogsTest.moc"
