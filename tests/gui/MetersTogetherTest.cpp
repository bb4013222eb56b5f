// What two meters of one window tell together: a derived reading shown as a
// view of its own, and the combined recording of the window's meters.

#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>

#include "files/LayoutRecordFile.h"
#include "files/MeterSetupFile.h"
#include "gui/windows/DerivedView.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/TogetherGraphWindow.h"
#include "presentation/DerivedText.h"
#include "session/CombinedRecording.h"
#include "tests/gui/TwoMeterRig.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

// A meter whose every reading is its level.
sim::MeterConfig SteadyMeter(int index, double level) {
    sim::MeterConfig config = sim::MeterConfig::Numbered(index);
    config.MakeSteady();
    config.level = level;
    return config;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

class MetersTogetherTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // B/A of steady meters at 10 mW and 25 mW is 250 %, shown beside the
    // meters' views and drawn with them in "All Meters"; when B stops it
    // shows a dash, never its last value, and its curves a gap; when B's
    // meter is removed the derived reading goes with it.
    void aDerivedReadingShowsBesideTheMetersAndADashWhenOneStops() {
        test::TwoMeterRig rig(SteadyMeter(0, 0.010), SteadyMeter(1, 0.025));
        rig.ConnectBoth();
        QVERIFY(rig.frame.Action(FrameCommand::AddDerivedReading)->isEnabled());
        rig.frame.SetDerivedReadingChooser([] { return DerivedReading{DerivedKind::RatioPercent, 0, 1}; });
        rig.frame.Action(FrameCommand::AddDerivedReading)->trigger();
        QCOMPARE(rig.frame.DerivedReadings().size(), std::size_t{1});
        DerivedView* view = rig.frame.DerivedViewAt(0);
        QVERIFY(rig.frame.centralWidget()->isAncestorOf(view));
        QTRY_COMPARE(view->Current().text.value, std::string("250.00"));
        QCOMPARE(view->Current().text.unit, std::string("%"));
        QCOMPARE(view->Current().name, QStringLiteral("204712/204711 %"));
        QTRY_COMPARE(view->AccessibleText(), QStringLiteral("250.00 %, 204712/204711 %"));

        // "All Meters" draws both meters and their ratio, in the legend's order.
        rig.frame.Action(FrameCommand::ShowAllMeters)->trigger();
        QVERIFY(rig.frame.AllMeters().isVisible());
        rig.frame.AllMeters().TakeSample();
        std::vector<std::string> curves;
        for (const CurveHistory& curve : rig.frame.AllMeters().History().Curves()) {
            curves.push_back(curve.name + " (" + curve.unit + ")");
            QVERIFY(curve.values.back().has_value());
        }
        QCOMPARE(curves, (std::vector<std::string>{"CV-30 204711 (W)", "CV-30 204712 (W)", "204712/204711 % (%)"}));

        rig.second.GoAway();
        QTRY_COMPARE(view->Current().text.value, std::string(kNoDerivedValue));
        const auto latestOf = [&rig](std::size_t curve) {
            return rig.frame.AllMeters().History().Curves()[curve].values.back();
        };
        QTRY_VERIFY((rig.frame.AllMeters().TakeSample(), !latestOf(1).has_value()));
        QVERIFY(latestOf(0).has_value());
        QVERIFY(!latestOf(2).has_value());
        QCOMPARE(view->Current().text.unit, std::string());

        rig.Click(1);
        rig.frame.RemoveMeter();
        QVERIFY(rig.frame.DerivedReadings().empty());
        QVERIFY(!rig.frame.Action(FrameCommand::AddDerivedReading)->isEnabled());
    }

    // Watts and joules do not add up: the sum of a power meter and an energy
    // meter is a dash, and no combined file records it; the file names each
    // meter's unit and holds the ratio where both meters gave a reading.
    void aCombinedRecordingHoldsEveryMeterAndItsDerivedReadings() {
        sim::MeterConfig energy = SteadyMeter(1, 0.002);
        energy.head = sim::HeadKind::Energy;
        energy.pulsePeriod = std::chrono::milliseconds(100);
        test::TwoMeterRig rig(SteadyMeter(0, 0.010), energy);
        rig.ConnectBoth();
        QTRY_VERIFY(rig.Second().Snapshot().energyMode == 1 && rig.Second().Readings() > 0);
        QVERIFY(rig.frame.AddDerivedReading({DerivedKind::Ratio, 0, 1}));
        QVERIFY(rig.frame.AddDerivedReading({DerivedKind::Sum, 0, 1}));
        QVERIFY(!rig.frame.AddDerivedReading({DerivedKind::Sum, 1, 1}));
        QTRY_COMPARE(rig.frame.DerivedViewAt(1)->Current().text.value, std::string(kNoDerivedValue));

        test::TempFolder dir;
        const QString path = QString::fromStdString(dir.File("both.csv"));
        QString proposed;
        rig.frame.SetCombinedFileChooser([&](const QString& offered) {
            proposed = offered;
            return path;
        });
        rig.frame.Action(FrameCommand::StartCombinedRecording)->trigger();
        QVERIFY(proposed.endsWith(QStringLiteral(".csv")));
        QVERIFY(rig.frame.Combined() == nullptr);
        QCOMPARE(rig.messages.warnings.size(), 1);
        QVERIFY(rig.messages.warnings.front().contains(QStringLiteral("204711+204712 would add watts to joules")));

        rig.frame.ClearDerivedReadings();
        QVERIFY(rig.frame.AddDerivedReading({DerivedKind::Ratio, 0, 1}));
        rig.frame.Action(FrameCommand::StartCombinedRecording)->trigger();
        QVERIFY(rig.frame.Combined() != nullptr && rig.frame.Combined()->Running());
        rig.frame.UpdateCommandStates();
        QCOMPARE(rig.frame.PaneText(3), QStringLiteral("REC"));
        QVERIFY(rig.frame.Action(FrameCommand::StartCombinedRecording)->isChecked());
        QTRY_VERIFY(rig.frame.Combined()->Rows() >= 8);
        rig.frame.Action(FrameCommand::StopCombinedRecording)->trigger();
        QVERIFY(!rig.frame.Combined()->Running());

        const std::vector<std::string> lines = Split(test::ReadFile(path.toStdString()), '\n');
        QCOMPARE(lines.front(), std::string("elapsed_s,local_time,204711 (W),204712 (J),204712/204711"));
        QVERIFY(lines.size() >= 9);
        int paired = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> cells = Split(lines[i] + ",", ',');
            QCOMPARE(cells.size(), std::size_t{5});
            if (!cells[2].empty()) QCOMPARE(std::stod(cells[2]), 0.010);
            if (!cells[3].empty()) QCOMPARE(std::stod(cells[3]), 0.002);
            // B/A = 0.002 / 0.010 = 0.2 where both came.
            if (!cells[2].empty() && !cells[3].empty()) {
                QCOMPARE(std::stod(cells[4]), 0.2);
                ++paired;
            }
        }
        QVERIFY(paired > 0);
    }

    // Two meters save a set-up, one meter its 224-byte record; loading the
    // set-up brings the second meter back, on a port named by a link that
    // does not exist yet: it is awaited and said so, the first goes on, and
    // it is taken when the link appears.
    void aSetUpOfTwoMetersIsSavedAndLoadedAndAMissingMeterAwaited() {
        test::TwoMeterRig rig;
        rig.ConnectBoth();
        QVERIFY(rig.frame.AddDerivedReading({DerivedKind::RatioDb, 0, 1}));
        test::TempFolder dir;
        std::string path = dir.File("two.setup");
        rig.frame.SetSettingsFileChooser([&path](SettingsFileUse) { return QString::fromStdString(path); });
        rig.Click(0);
        rig.frame.Action(FrameCommand::SaveSettings)->trigger();
        Result<MeterSetup> saved = ReadMeterSetup(path);
        QVERIFY2(saved.ok(), saved.ok() ? "" : saved.error().text.c_str());
        QCOMPARE(saved.value().meters.size(), std::size_t{2});
        QCOMPARE(saved.value().meters[1].port, rig.second.DevicePath());
        QCOMPARE(saved.value().meters[1].serialNumber, std::string("204712"));
        QCOMPARE(saved.value().derived, (std::vector<DerivedReading>{{DerivedKind::RatioDb, 0, 1}}));

        rig.Click(1);
        rig.frame.RemoveMeter();
        const std::string record = dir.File("one.dat");
        path = record;
        rig.frame.Action(FrameCommand::SaveSettings)->trigger();
        QCOMPARE(std::filesystem::file_size(record), kLayoutRecordSize);
        QVERIFY(ReadLayoutRecord(record).ok());

        // The second meter's port is now a link that is not there.
        const std::string link = dir.File("second-meter");
        MeterSetup setup = saved.value();
        setup.meters[1].port = link;
        path = dir.File("missing.setup");
        QVERIFY(WriteMeterSetup(path, setup).ok());
        QTRY_VERIFY(!rig.session.CommandInFlight());
        rig.frame.UpdateCommandStates();
        rig.frame.Action(FrameCommand::LoadSettings)->trigger();
        QCOMPARE(rig.frame.PanelCount(), std::size_t{2});
        QCOMPARE(rig.frame.DerivedReadings(), setup.derived);
        QTRY_VERIFY(rig.Second().AwaitingMeter());
        QTRY_VERIFY(rig.frame.findChild<QMessageBox*>(QStringLiteral("lostMeterMessage")) != nullptr);
        const long before = rig.session.Readings();
        QTRY_VERIFY(rig.session.Readings() > before + 2);

        std::filesystem::create_symlink(rig.second.DevicePath(), link);
        QTRY_VERIFY(rig.Second().IsConnected() && !rig.Second().AwaitingMeter());
        QCOMPARE(rig.Second().State().serialNumber, std::string("204712"));
        QTRY_VERIFY(rig.frame.findChild<QMessageBox*>(QStringLiteral("lostMeterMessage")) == nullptr);
    }
};

}  // namespace corvane

QTEST_MAIN(corvane::MetersTogetherTest)
#include "MetersTogetherTest.moc"
