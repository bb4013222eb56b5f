/*
 * Tests the data sampling window on a session that is never opened. Each test first stores
 * sampling settings through the session, and sets the energy mode in the engine's store where it
 * needs to. It then shows the window, drives its named controls and compares what the session
 * holds after Apply. The window reads the session when it is shown, so the settings and the mode
 * must be stored before Show(true). A window shown again after new settings, or after a new mode,
 * shows them. The last test also writes a layout file and reads it back, to check that the stored
 * unit survives the round trip.
 */
#include "gui/windows/DataSamplingWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "files/LayoutRecord.h"
#include "files/LayoutRecordFile.h"
#include "measure/AcquisitionEngine.h"
#include "measure/EngineLayout.h"
#include "measure/SamplingSettings.h"
#include "protocol/DeviceState.h"
#include "session/MeterSession.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/RecordingObserver.h"

namespace corvane {

namespace {

// The power face's rates in list order, so the stored rate is the index: rate 3 is "1 per minute"
// and rate 5 is "1 per hour".
const QStringList kPowerRates = {QStringLiteral("10 per second"),    QStringLiteral("1 per second"),
                                 QStringLiteral("1 per 10 seconds"), QStringLiteral("1 per minute"),
                                 QStringLiteral("1 per 10 minutes"), QStringLiteral("1 per hour")};
// The power face's period units by index: 0 is "Seconds", 1 "Minutes" and 2 "Hours".
const QStringList kPowerUnits = {QStringLiteral("Seconds"), QStringLiteral("Minutes"), QStringLiteral("Hours"),
                                 QStringLiteral("Days"), QStringLiteral("Weeks")};
// The energy face's rates; index 4, "% of pulses", is the one that face selects and stores.
const QStringList kEnergyRates = {QStringLiteral("pts/Second"), QStringLiteral("pts/Minute"),
                                  QStringLiteral("pts/Hour"), QStringLiteral("pts/Day"), QStringLiteral("% of pulses")};
// The energy face has the power face's units plus "Pulses" at index 5, the unit that face stores.
const QStringList kEnergyUnits = kPowerUnits + QStringList{QStringLiteral("Pulses")};

// Fills SamplingSettings in its aggregate order. The first field is fixed at 37, so the tests that
// compare whole settings also show that Apply gives it back unchanged.
SamplingSettings Settings(int sampleRate, int periodValue, int periodUnit, int totalValue, int totalMode,
                          int timeStamp) {
    return {37, sampleRate, periodValue, periodUnit, totalValue, totalMode, timeStamp};
}

// Item texts in index order, so that a whole list can be compared with QCOMPARE.
QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items.append(list->itemText(i));
    return items;
}

// A window on a real session, its controls found by name.
struct Rig {
    // Writes the mode into the engine's store as a meter reply would; the window shows the new
    // face only when it is shown again.
    void SetEnergyMode(int mode) {
        session.EngineForTests().Store().Update([mode](DeviceState& s, DeviceMemoryImage&) { s.energyMode = mode; });
    }
    // What the session holds now, read through a snapshot rather than from the window.
    SamplingSettings Stored() const { return session.Snapshot().acquisition.Sampling(); }

    template <typename Control>
    Control* Find(const char* name) {
        return test::NamedChild<Control>(window, name);
    }
    QLineEdit* Field(const char* name) { return Find<QLineEdit>(name); }
    QComboBox* List(const char* name) { return Find<QComboBox>(name); }
    // Clicks the button as a user would, so the window's own Apply path runs.
    void Apply() { QTest::mouseClick(Find<QPushButton>("apply"), Qt::LeftButton); }

    test::RecordingObserver observer;
    MeterSession session{observer};
    // The members are built in declaration order: the session is built on the observer, and the
    // window on the session, so this order must stay.
    DataSamplingWindow window{session};
};

}  // namespace

class DataSamplingWindowTest : public QObject {
    Q_OBJECT
private slots:
    void powerFaceShowsTheStoredChoices();
    void energyFaceSamplesEveryPulse();
    void totalModeSwitchesTheTotalField_data();
    void totalModeSwitchesTheTotalField();
    void applyStoresTheTypedNumbers_data();
    void applyStoresTheTypedNumbers();
    void arrowsStepTheNumbers_data();
    void arrowsStepTheNumbers();
    void enterApplies();
    void showingAgainReloadsFaceAndSettings();
    void energyThenPowerApplyWritesALayoutThatLoads();
};

void DataSamplingWindowTest::powerFaceShowsTheStoredChoices() {
    Rig rig;
    // Rate 3 gives "1 per minute", unit 2 "Hours", total mode 1 "Periods" and time stamp 1 "Yes",
    // as checked below.
    rig.session.ApplySampling(Settings(3, 7, 2, 12, 1, 1));
    rig.window.Show(true);

    QVERIFY(rig.window.isVisible());
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Data Sampling"));
    QVERIFY(!rig.window.IsResizable());
    QCOMPARE(Items(rig.List("rate")), kPowerRates);
    QCOMPARE(rig.List("rate")->currentText(), QStringLiteral("1 per minute"));
    QCOMPARE(Items(rig.List("periodUnit")), kPowerUnits);
    QCOMPARE(rig.List("periodUnit")->currentText(), QStringLiteral("Hours"));
    QVERIFY(rig.List("rate")->isEnabled());
    QVERIFY(rig.List("periodUnit")->isEnabled());
    QVERIFY(rig.Field("rateValue")->isHidden());
    QCOMPARE(rig.Field("period")->text(), QStringLiteral("7"));
    QCOMPARE(rig.Field("total")->text(), QStringLiteral("12"));
    QCOMPARE(rig.List("totalMode")->currentText(), QStringLiteral("Periods"));
    QCOMPARE(rig.List("timeStamp")->currentText(), QStringLiteral("Yes"));
    // The rate list stands where the hidden number field would.
    QCOMPARE(rig.List("rate")->x(), rig.Field("period")->x());
    // None of the lists on the power face may offer an energy face item, that is, a text
    // containing "pts".
    for (const QComboBox* list : rig.window.findChildren<QComboBox*>()) {
        for (const QString& item : Items(list)) QVERIFY2(!item.contains(QStringLiteral("pts")), qPrintable(item));
    }
}

void DataSamplingWindowTest::energyFaceSamplesEveryPulse() {
    Rig rig;
    // The mode is set before Show(true), so the window opens on its energy face.
    rig.SetEnergyMode(1);
    // Rate 1 and unit 1 are stored here, yet the energy face shows its own fixed choices: a rate
    // value of 100, rate index 4 and unit index 5, all disabled.
    const SamplingSettings applied = Settings(1, 30, 1, 4, 1, 0);
    rig.session.ApplySampling(applied);
    rig.window.Show(true);

    QLineEdit* rateValue = rig.Field("rateValue");
    QVERIFY(rateValue->isVisible());
    QCOMPARE(rateValue->text(), QStringLiteral("100"));
    QVERIFY(!rateValue->isEnabled());
    QCOMPARE(Items(rig.List("rate")), kEnergyRates);
    QCOMPARE(rig.List("rate")->currentIndex(), 4);
    QVERIFY(!rig.List("rate")->isEnabled());
    QCOMPARE(Items(rig.List("periodUnit")), kEnergyUnits);
    QCOMPARE(rig.List("periodUnit")->currentIndex(), 5);
    QVERIFY(!rig.List("periodUnit")->isEnabled());
    QCOMPARE(rateValue->x(), rig.Field("period")->x());
    QVERIFY(rig.List("rate")->x() > rateValue->geometry().right());

    // Apply stores the face's fixed choices over the applied ones. The period of 30, the total of
    // 4 and the modes stay as applied, and the window stays open.
    rig.Apply();
    SamplingSettings expected = applied;
    expected.sampleRateValue = 100;
    expected.sampleRate = 4;
    expected.periodUnit = 5;
    QCOMPARE(rig.Stored(), expected);
    QVERIFY(rig.window.isVisible());
}

void DataSamplingWindowTest::totalModeSwitchesTheTotalField_data() {
    QTest::addColumn<int>("storedMode");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("to continuous") << 1 << QStringLiteral("Continuous");
    QTest::newRow("to periods") << 0 << QStringLiteral("Periods");
}

void DataSamplingWindowTest::totalModeSwitchesTheTotalField() {
    QFETCH(int, storedMode);
    QFETCH(QString, chosen);
    Rig rig;
    rig.session.ApplySampling(Settings(0, 10, 1, 3, storedMode, 0));
    rig.window.Show(true);
    QLineEdit* total = rig.Field("total");
    // Total mode 0 is "Continuous", and there the total field is disabled; any other stored mode
    // enables it.
    QCOMPARE(total->isEnabled(), storedMode != 0);

    rig.List("totalMode")->setCurrentText(chosen);
    QCOMPARE(total->isEnabled(), chosen != QStringLiteral("Continuous"));
}

void DataSamplingWindowTest::applyStoresTheTypedNumbers_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");

    QTest::newRow("period emptied") << "period"
                                    << "" << 0;
    QTest::newRow("period above a hundred") << "period"
                                            << "250" << 250;
    // Letters and signs are refused as they are typed, so "2a5-0" leaves "250".
    QTest::newRow("letters and signs refused") << "period"
                                               << "2a5-0" << 250;
    // A number beyond int is stored as 2147483647, the largest int.
    QTest::newRow("beyond the integer range") << "period"
                                              << "99999999999" << 2147483647;
    QTest::newRow("total zero") << "total"
                                << "0" << 0;
    QTest::newRow("total emptied") << "total"
                                   << "" << 0;
}

void DataSamplingWindowTest::applyStoresTheTypedNumbers() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    Rig rig;
    const SamplingSettings applied = Settings(2, 10, 1, 3, 1, 1);
    rig.session.ApplySampling(applied);
    rig.window.Show(true);

    QLineEdit* edit = rig.Field(qPrintable(field));
    edit->clear();
    // The field is cleared and then typed into key by key, so that the field's handling of each
    // key decides what stays; setText would skip that handling.
    QTest::keyClicks(edit, typed);
    rig.Apply();

    SamplingSettings expected = applied;
    (field == QStringLiteral("period") ? expected.periodValue : expected.totalValue) = stored;
    QCOMPARE(rig.Stored(), expected);
}

// Each number has its arrows; the period's wrap and take no arrow keys.
void DataSamplingWindowTest::arrowsStepTheNumbers_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("control");  // a key, or the field's arrow button
    QTest::addColumn<QString>("expected");

    QTest::newRow("period arrow up") << "period"
                                     << "41"
                                     << "Up button"
                                     << "42";
    // The period wraps, from 100 to 0 and from 0 to 100, while the total stops at 0 and at 100
    // (rows below).
    QTest::newRow("period wraps up") << "period"
                                     << "100"
                                     << "Up button"
                                     << "0";
    QTest::newRow("period wraps down") << "period"
                                       << "0"
                                       << "Down button"
                                       << "100";
    QTest::newRow("period takes no arrow key") << "period"
                                               << "41"
                                               << "Up key"
                                               << "41";
    QTest::newRow("total down key") << "total"
                                    << "7"
                                    << "Down key"
                                    << "6";
    QTest::newRow("total down button") << "total"
                                       << "7"
                                       << "Down button"
                                       << "6";
    QTest::newRow("total stops at the top") << "total"
                                            << "100"
                                            << "Up key"
                                            << "100";
    QTest::newRow("total stops at zero") << "total"
                                         << "0"
                                         << "Down button"
                                         << "0";
}

void DataSamplingWindowTest::arrowsStepTheNumbers() {
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(QString, control);
    QFETCH(QString, expected);
    Rig rig;
    // Total mode 1 keeps the total field enabled, so its arrows and keys act on it.
    rig.session.ApplySampling(Settings(0, 10, 1, 3, 1, 0));
    rig.window.Show(true);

    QLineEdit* edit = rig.Field(qPrintable(field));
    edit->setText(start);
    const bool up = control.startsWith(QStringLiteral("Up"));
    if (control.endsWith(QStringLiteral("key"))) {
        QTest::keyClick(edit, up ? Qt::Key_Up : Qt::Key_Down);
    } else {
        // The arrow buttons are named after their field plus "Up" or "Down", for example
        // "totalDown".
        const QString arrow = field + (up ? QStringLiteral("Up") : QStringLiteral("Down"));
        QTest::mouseClick(rig.Find<QToolButton>(qPrintable(arrow)), Qt::LeftButton);
    }
    QCOMPARE(edit->text(), expected);
}

// Enter in a field applies what the window holds, as "Apply" does.
void DataSamplingWindowTest::enterApplies() {
    Rig rig;
    rig.session.ApplySampling(Settings(2, 10, 1, 3, 1, 1));
    rig.window.Show(true);
    QLineEdit* period = rig.Field("period");
    period->setText(QStringLiteral("25"));
    // Return stores the period of 25, with the other fields left as they were applied.
    QTest::keyClick(period, Qt::Key_Return);
    QCOMPARE(rig.Stored(), Settings(2, 25, 1, 3, 1, 1));
}

void DataSamplingWindowTest::showingAgainReloadsFaceAndSettings() {
    Rig rig;
    rig.session.ApplySampling(Settings(3, 7, 2, 12, 1, 1));
    rig.window.Show(true);
    // Show(true) below must give back the stored 20, not this 55.
    rig.Field("period")->setText(QStringLiteral("55"));  // typed, never applied
    rig.window.Show(false);

    rig.SetEnergyMode(1);
    // Total mode 0 must disable the total field, and time stamp 0 must show "No".
    rig.session.ApplySampling(Settings(0, 20, 1, 5, 0, 0));
    rig.window.Show(true);
    QVERIFY(rig.Field("rateValue")->isVisible());
    QCOMPARE(Items(rig.List("periodUnit")), kEnergyUnits);
    QCOMPARE(rig.Field("period")->text(), QStringLiteral("20"));
    QCOMPARE(rig.Field("total")->text(), QStringLiteral("5"));
    QVERIFY(!rig.Field("total")->isEnabled());
    QCOMPARE(rig.List("timeStamp")->currentText(), QStringLiteral("No"));
    rig.window.Show(false);

    rig.SetEnergyMode(0);
    // Rate 5 gives "1 per hour" and unit 0 gives "Seconds" once the power face is back.
    rig.session.ApplySampling(Settings(5, 9, 0, 2, 1, 1));
    rig.window.Show(true);
    QVERIFY(rig.Field("rateValue")->isHidden());
    QVERIFY(rig.List("rate")->isEnabled());
    QCOMPARE(Items(rig.List("rate")), kPowerRates);
    QCOMPARE(rig.List("rate")->currentText(), QStringLiteral("1 per hour"));
    QCOMPARE(rig.List("periodUnit")->currentText(), QStringLiteral("Seconds"));
    QCOMPARE(rig.Field("period")->text(), QStringLiteral("9"));
    QCOMPARE(rig.List("rate")->x(), rig.Field("period")->x());
}

// "Pulses", stored by the energy face, is no choice of the power face: the
// power face opens on a fresh program's "Minutes" instead of on nothing, so
// its "Apply" stores a unit that a saved layout loads again.
void DataSamplingWindowTest::energyThenPowerApplyWritesALayoutThatLoads() {
    Rig rig;
    rig.SetEnergyMode(1);
    rig.window.Show(true);
    // A fresh session on the energy face stores unit 5, "Pulses".
    rig.Apply();
    QCOMPARE(rig.Stored().periodUnit, 5);

    rig.SetEnergyMode(0);
    rig.window.Show(true);
    // The power face has no index 5, so it opens on "Minutes", index 1; rate 4 was never replaced.
    QCOMPARE(rig.List("periodUnit")->currentText(), QStringLiteral("Minutes"));
    QCOMPARE(rig.List("rate")->currentText(), QStringLiteral("1 per 10 minutes"));  // rate 4 is offered
    rig.Apply();
    QCOMPARE(rig.Stored().periodUnit, 1);
    QCOMPARE(rig.Stored().sampleRate, 4);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Only the engine's block is stored over the default window fields, and the file is truncated
    // on writing, so the unit read back comes from this run alone.
    const std::string path = folder.filePath(QStringLiteral("layout.dat")).toStdString();
    LayoutRecord saved;
    SetDefaultWindowFields(saved);
    StoreEngineBlock(rig.session.Engine(), saved);
    QVERIFY(WriteLayoutRecord(path, saved, WriteMode::Truncate).ok());
    const Result<LayoutRecord> loaded = ReadLayoutRecord(path);
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : loaded.error().text.c_str());
    QCOMPARE(loaded.value().periodUnit, 1);
}

}  // namespace corvane

QTEST_MAIN(corvane::DataSamplingWindowTest)
#include "DataSamplingWindowTest.moc"
