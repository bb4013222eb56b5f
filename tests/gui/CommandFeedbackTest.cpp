// What the main window says once a command to the meter has ended, and what
// its number dialogs say they ask, on a virtual meter.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "presentation/CommandIds.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/gui/FrameRig.h"
#include "tests/gui/NamedChild.h"

namespace corvane {
namespace {

using test::Rig;

QString StatusText(Rig& rig) { return rig.frame.statusBar()->currentMessage(); }

// What the next modal number dialog shows: its caption and its label; then
// it is answered with `typed` and OK, or cancelled when `typed` is empty.
struct SeenDialog {
    QString caption;
    QString prompt;
};
void WatchNumberDialog(SeenDialog& seen, const QString& typed) {
    QTimer::singleShot(0, [&seen, typed] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        seen.caption = dialog->windowTitle();
        const auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("prompt"));
        QVERIFY(prompt != nullptr && prompt->isVisible());
        seen.prompt = prompt->text();
        if (typed.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "reject");
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("number"))->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

}  // namespace

class CommandFeedbackTest : public QObject {
    Q_OBJECT
private slots:
    // The virtual meter's power head answers "*CMW" with E03: the window
    // says so, in the status bar and a box with the warning icon, and the
    // check mark stays off.
    void energyModeRefusedIsSaid() {
        Rig rig;
        rig.ConnectFrame();
        QAction* energyMode = rig.frame.Action(SettingsCommand::EnergyMode);
        QVERIFY(energyMode->isEnabled());
        energyMode->trigger();
        rig.WaitIdle();
        const QString said = QStringLiteral("The meter did not switch to energy mode: the head CV-30 has none.");
        QTRY_COMPARE(rig.messages.warnings, QStringList{said});
        QCOMPARE(StatusText(rig), said);
        QCOMPARE(rig.session.State().energyMode, 0);
        QVERIFY(!energyMode->isChecked());
        QVERIFY(rig.messages.messages.isEmpty());
        QCOMPARE(rig.messages.shownUnderWaitCursor, 0);
    }

    // Zero Offset says when it is done, or that it failed and why.
    void zeroOffsetIsSaid_data() {
        QTest::addColumn<QString>("refusal");  // the meter's answer to "*SOU" instead of ACK; empty: none
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("warnings");
        const QString failed = QStringLiteral("Zero offset failed: The meter answered \"*SOU\" with E01.");
        QTest::newRow("done") << QString() << QStringLiteral("Zero offset done") << QStringList{};
        QTest::newRow("refused") << QStringLiteral("E01") << failed << QStringList{failed};
    }
    void zeroOffsetIsSaid() {
        QFETCH(QString, refusal);
        QFETCH(QString, said);
        QFETCH(QStringList, warnings);
        Rig rig;
        rig.ConnectFrame();
        if (!refusal.isEmpty()) {
            sim::MeterFaults faults;
            faults.errorReply["*SOU"] = refusal.toStdString();
            rig.meter.SetFaults(faults);
        }
        rig.frame.Action(SettingsCommand::ZeroOffsetToolBar)->trigger();
        rig.WaitIdle();
        QTRY_COMPARE(StatusText(rig), said);
        QTRY_COMPARE(rig.messages.warnings, warnings);
    }

    // Each number dialog keeps its caption and says, inside, what it asks
    // with its unit and range (the head's own presets for a wavelength);
    // what the meter took is said afterwards.
    void numberDialogsSayWhatTheyAsk_data() {
        QTest::addColumn<int>("head");
        QTest::addColumn<QString>("command");  // a settings command's caption, or "Custom" of the wavelengths
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("typed");  // empty: cancelled
        QTest::addColumn<QString>("said");
        const int power = int(sim::HeadKind::Power);
        const int energy = int(sim::HeadKind::Energy);
        QTest::newRow("offset, power head") << power << "Offset"
                                            << "User Offset"
                                            << "The user offset in W: a number between -1e10 and 1e10."
                                            << "0.5"
                                            << "The meter took the new user offset.";
        QTest::newRow("offset, energy head") << energy << "Offset"
                                             << "User Offset"
                                             << "The user offset in J: a number between -1e10 and 1e10."
                                             << ""
                                             << "";
        QTest::newRow("trig level") << energy << "Trig Level..."
                                    << "Trig Level"
                                    << "The trigger level in J: a number between -1e10 and 1e10."
                                    << "0.2"
                                    << "The meter took the new trigger level.";
        // The virtual meter's head offers the first 18 presets: 193 to 1550 nm.
        QTest::newRow("custom wavelength")
            << power << "Custom"
            << "Custom Wavelength..."
            << "The wavelength in nm: from 193 to 10600, decimals dropped. The head CV-30 offers presets from 193 "
               "to 1550 nm."
            << ""
            << "";
    }
    void numberDialogsSayWhatTheyAsk() {
        QFETCH(int, head);
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(QString, prompt);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        sim::MeterConfig config;
        config.head = static_cast<sim::HeadKind>(head);
        Rig rig(config);
        rig.ConnectFrame();
        QAction* action = command == QStringLiteral("Custom") ? rig.WavelengthItem(0, command) : nullptr;
        for (SettingsCommand each : {SettingsCommand::Offset, SettingsCommand::TrigLevel}) {
            if (rig.frame.Action(each)->text() == command) action = rig.frame.Action(each);
        }
        QVERIFY(action != nullptr && action->isEnabled());
        SeenDialog seen;
        WatchNumberDialog(seen, typed);
        action->trigger();
        rig.WaitIdle();
        QCOMPARE(seen.caption, caption);
        QCOMPARE(seen.prompt, prompt);
        if (!said.isEmpty()) QTRY_COMPARE(StatusText(rig), said);
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    // "Apply" in Data Sampling says in the status bar what now applies.
    void samplingApplyIsSaid() {
        Rig rig;
        rig.ConnectFrame();
        DataSamplingWindow& window = rig.frame.Panel().DataSampling();
        window.Show(true);
        test::NamedChild<QComboBox>(window, "rate")->setCurrentIndex(1);
        test::NamedChild<QLineEdit>(window, "period")->setText(QStringLiteral("5"));
        test::NamedChild<QComboBox>(window, "periodUnit")->setCurrentIndex(0);
        test::NamedChild<QComboBox>(window, "totalMode")->setCurrentIndex(1);
        test::NamedChild<QLineEdit>(window, "total")->setText(QStringLiteral("3"));
        QTest::mouseClick(test::NamedChild<QPushButton>(window, "apply"), Qt::LeftButton);
        QCOMPARE(StatusText(rig),
                 QStringLiteral("Sampling: 1 per second, periods of 5 seconds, 3 periods, no time stamps"));
        QCOMPARE(rig.session.Snapshot().acquisition.Sampling().totalValue, 3);
    }
};

}  // namespace corvane

QTEST_MAIN(corvane::CommandFeedbackTest)
#include "CommandFeedbackTest.moc"
