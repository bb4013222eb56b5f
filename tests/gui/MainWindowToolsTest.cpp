// The main window's tool windows and what goes with them: the "Display"
// menu, the statistics run, "Data Sampling..." and the recording's panes.

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/StatusWindow.h"
#include "measure/AcquisitionEngine.h"
#include "presentation/CommandRules.h"
#include "tests/gui/FrameRig.h"
#include "tests/support/Recorders.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using test::Rig;

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Types the settings into the data sampling window and applies them.
void ApplySampling(DataSamplingWindow& window, int rate, const QString& period, int unit, const QString& total,
                   int totalMode, int timeStamp) {
    window.findChild<QComboBox*>(QStringLiteral("rate"))->setCurrentIndex(rate);
    window.findChild<QLineEdit*>(QStringLiteral("period"))->setText(period);
    window.findChild<QComboBox*>(QStringLiteral("periodUnit"))->setCurrentIndex(unit);
    window.findChild<QComboBox*>(QStringLiteral("totalMode"))->setCurrentIndex(totalMode);
    window.findChild<QLineEdit*>(QStringLiteral("total"))->setText(total);
    window.findChild<QComboBox*>(QStringLiteral("timeStamp"))->setCurrentIndex(timeStamp);
    window.findChild<QPushButton*>(QStringLiteral("apply"))->click();
}

// The readings of a data file's raw lines ("seconds<TAB>value").
std::vector<float> StampedReadings(const QByteArray& text) {
    std::vector<float> readings;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab >= 0) readings.push_back(line.mid(tab + 1).trimmed().toFloat());
    }
    return readings;
}

}  // namespace

class MainWindowToolsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each "Display" item, its button and "Data Sampling..." show their
    // window; only the "Status" item asks the meter first.
    void displayCommandsShowTheirWindows_data() {
        using enum FrameCommand;
        QTest::addColumn<FrameCommand>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("sent");
        QTest::newRow("Histogram") << ShowHistogram << "Histogram"
                                   << "";
        QTest::newRow("Histogram button") << HistogramButton << "Histogram"
                                          << "";
        QTest::newRow("Tuning Needle") << ShowNeedle << "Needle"
                                       << "";
        QTest::newRow("Needle button") << NeedleButton << "Needle"
                                       << "";
        QTest::newRow("Distribution") << ShowDistribution << "Distribution"
                                      << "";
        QTest::newRow("Status") << ShowStatus << "Status"
                                << "*F02*SNN*CMD";
        QTest::newRow("Status button") << StatusButton << "Status"
                                       << "";
        QTest::newRow("Statistics") << ShowStatistics << "Statistics"
                                    << "";
        QTest::newRow("Statistics button") << StatisticsButton << "Statistics"
                                           << "";
        QTest::newRow("Data Sampling") << ShowDataSampling << "Data Sampling"
                                       << "";
        QTest::newRow("Data Sampling button") << DataSamplingButton << "Data Sampling"
                                              << "";
    }
    void displayCommandsShowTheirWindows() {
        QFETCH(FrameCommand, command);
        QFETCH(QString, window);
        QFETCH(QString, sent);
        Rig rig;
        rig.frame.setGeometry(0, 0, 320, 200);
        rig.frame.show();
        rig.frame.UpdateCommandStates();
        QVERIFY(!rig.frame.Action(command)->isEnabled());
        rig.ConnectFrame();
        QVERIFY(rig.frame.Action(command)->isEnabled());
        rig.meter.ClearReceived();
        rig.frame.Action(command)->trigger();
        rig.WaitIdle();
        QCOMPARE(QString::fromStdString(rig.meter.Received()), sent);
        for (ToolWindow* each : rig.frame.Panel().ToolWindows()) {
            const bool wanted = each->windowTitle() == window;
            QCOMPARE(each->isVisible(), wanted);
            QCOMPARE(each->IsShown(), wanted ? 1 : 0);
            // Never placed: it opens beside the main window, hiding none of it.
            if (wanted) QVERIFY(!each->frameGeometry().intersects(rig.frame.frameGeometry()));
        }
        // The menu items show which window is open.
        const std::pair<FrameCommand, QString> items[] = {{FrameCommand::ShowHistogram, "Histogram"},
                                                          {FrameCommand::ShowNeedle, "Needle"},
                                                          {FrameCommand::ShowStatus, "Status"},
                                                          {FrameCommand::ShowStatistics, "Statistics"},
                                                          {FrameCommand::ShowDistribution, "Distribution"},
                                                          {FrameCommand::ShowDataSampling, "Data Sampling"}};
        for (const auto& [item, title] : items) QCOMPARE(rig.frame.Action(item)->isChecked(), title == window);
        QVERIFY(rig.messages.messages.isEmpty());
    }

    // "Start" resets and runs; "Stop" ends the run and brings the figures to
    // the front without making the window part of the layout; the recording
    // goes on either way.
    void statisticsStartAndStop() {
        sim::MeterConfig config = sim::MeterConfig::Steady();
        config.readingPeriod = milliseconds(20);
        Rig rig(config);
        rig.frame.UpdateCommandStates();
        QVERIFY(!rig.frame.Action(SettingsCommand::StartStatistics)->isEnabled());
        QVERIFY(!rig.frame.Panel().Statistics().StartAction()->isEnabled());
        QVERIFY(rig.frame.Action(SettingsCommand::StopStatistics)->isEnabled());
        rig.ConnectFrame();
        QVERIFY(rig.frame.Action(SettingsCommand::StartStatistics)->isEnabled());
        QVERIFY(rig.frame.Panel().Statistics().StartAction()->isEnabled());
        QTemporaryDir folder;
        QVERIFY(rig.session.StartRecording(folder.filePath(QStringLiteral("run.dat")).toStdString(), RecordingKind::Raw)
                    .ok());

        rig.frame.Action(SettingsCommand::StartStatistics)->trigger();
        QCOMPARE(rig.session.Snapshot().statistics.running, 1);
        QTRY_VERIFY(rig.session.Snapshot().statistics.count >= 3);
        rig.frame.Action(SettingsCommand::StopStatistics)->trigger();
        const EngineSnapshot stopped = rig.session.Snapshot();
        QCOMPARE(stopped.statistics.running, 0);
        QVERIFY(stopped.Recording());
        QVERIFY(rig.frame.Panel().Statistics().isVisible());
        QCOMPARE(rig.frame.Panel().Statistics().IsShown(), 0);
        QVERIFY(rig.frame.Panel().Statistics().Text().contains(QStringLiteral("Value: 12.30 mW")));

        // The window's own menu reaches the same commands. Readings keep
        // coming, so the new run counts only those since its start.
        const std::uint64_t beforeRestart = rig.session.Engine().Readings().NextSequence();
        rig.frame.Panel().Statistics().StartAction()->trigger();
        const EngineSnapshot restarted = rig.session.Snapshot();
        QCOMPARE(restarted.statistics.running, 1);
        QVERIFY(restarted.statisticsRunStart >= beforeRestart);
        const std::uint64_t sinceRestart =
            rig.session.Engine().Readings().NextSequence() - restarted.statisticsRunStart;
        QVERIFY(static_cast<std::uint64_t>(restarted.statistics.count) <= sinceRestart);
    }

    // The status bar tells a recording's progress, and a file that cannot be
    // written by its name and reason; the user hears of it once.
    void recordingPanesShowProgressAndTrouble() {
        sim::MeterConfig config;
        config.readingPeriod = milliseconds(20);
        Rig rig(config);
        rig.ConnectFrame();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("run.dat"));
        rig.frame.SetDataFileChooser([&](const QString&) { return path; });
        rig.frame.Action(SettingsCommand::StartSavingRaw)->trigger();
        QCOMPARE(rig.frame.PaneText(4), QStringLiteral("Recording 0:00:00, 0 lines to run.dat"));
        rig.ticks.Advance(65000);
        QTRY_VERIFY(FileBytes(path).count('\n') >= 5);
        rig.frame.UpdateCommandStates();
        const QRegularExpression progress(QStringLiteral("^Recording 0:01:05, (\\d+) lines to run.dat$"));
        const QRegularExpressionMatch match = progress.match(rig.frame.PaneText(4));
        QVERIFY2(match.hasMatch(), qPrintable(rig.frame.PaneText(4)));
        QVERIFY(match.captured(1).toInt() >= 5);
        rig.frame.Action(SettingsCommand::StopSaving)->trigger();
        QCOMPARE(rig.frame.PaneText(4), QString());

        const QString unwritable = folder.filePath(QStringLiteral("gone/run.dat"));
        rig.frame.SetDataFileChooser([&](const QString&) { return unwritable; });
        rig.frame.Action(SettingsCommand::StartSavingRaw)->trigger();
        QTRY_VERIFY(rig.frame.PaneText(4).startsWith(QStringLiteral("Cannot write ") + unwritable + ": "));
        QTRY_COMPARE(rig.messages.messages.size(), 1);
        QVERIFY(rig.messages.messages.first().contains(unwritable));
        QTest::qWait(200);  // more lines fail; no second message
        QCOMPARE(rig.messages.messages.size(), 1);
        QCOMPARE(rig.frame.PaneText(3), QStringLiteral("REC"));
    }

    // A recording shows its file: a dated name proposed in the folder used
    // last, the name in the pane (the path its tool tip) without crowding
    // out the wavelength, the kind checked in the menu, the end saying what
    // was saved where, and a new recording saying which one it ended.
    void recordingShowsItsFile() {
        sim::MeterConfig config;
        config.readingPeriod = milliseconds(20);
        Rig rig(config);
        rig.frame.resize(420, 300);
        rig.frame.show();
        rig.ConnectFrame();
        QTemporaryDir folder;
        const QString first =
            folder.filePath(QStringLiteral("a-recording-with-a-long-name-that-does-not-fit-the-bar.dat"));
        QStringList proposed;
        QString answer = first;
        rig.frame.SetDataFileChooser([&](const QString& offered) {
            proposed << offered;
            return answer;
        });
        rig.frame.Action(SettingsCommand::StartSavingBoth)->trigger();
        const QRegularExpression dated(QStringLiteral("/corvane-\\d{8}-\\d{6}\\.dat$"));
        QVERIFY2(dated.match(proposed.at(0)).hasMatch(), qPrintable(proposed.at(0)));
        for (SettingsCommand kind : {SettingsCommand::StartSavingRaw, SettingsCommand::StartSavingStat})
            QVERIFY(!rig.frame.Action(kind)->isChecked());
        QVERIFY(rig.frame.Action(SettingsCommand::StartSavingBoth)->isChecked());

        QTRY_VERIFY(FileBytes(first).count('\n') >= 3);
        rig.frame.UpdateCommandStates();
        const auto* pane = rig.frame.findChild<QLabel*>(QStringLiteral("recordingPane"));
        QCOMPARE(pane->toolTip(), first);
        QVERIFY(rig.frame.PaneText(4).endsWith(QStringLiteral(" to ") + QFileInfo(first).fileName()));
        // The wavelength pane shows "1064 nm" whole, right of the progress.
        QCoreApplication::processEvents();
        const auto labels = rig.frame.statusBar()->findChildren<QLabel*>();
        const auto wavelength = std::find_if(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QStringLiteral("1064 nm");
        });
        QVERIFY(wavelength != labels.end());
        QVERIFY((*wavelength)->width() >= (*wavelength)->fontMetrics().horizontalAdvance(QStringLiteral("1064 nm")));
        QVERIFY(pane->geometry().right() < (*wavelength)->geometry().left());
        QVERIFY((*wavelength)->geometry().right() < rig.frame.statusBar()->width());

        // A second recording ends the first and says where it was.
        const QString second = folder.filePath(QStringLiteral("second.dat"));
        answer = second;
        rig.frame.Action(SettingsCommand::StartSavingRaw)->trigger();
        QCOMPARE(QFileInfo(proposed.at(1)).absolutePath(), QFileInfo(first).absolutePath());
        QCOMPARE(rig.messages.messages,
                 QStringList{QStringLiteral("The recording to %1 has ended; now recording to %2").arg(first, second)});
        QVERIFY(rig.frame.Action(SettingsCommand::StartSavingRaw)->isChecked());
        QVERIFY(!rig.frame.Action(SettingsCommand::StartSavingBoth)->isChecked());

        QTRY_VERIFY(FileBytes(second).count('\n') >= 3);
        rig.frame.Action(SettingsCommand::StopSaving)->trigger();
        const qsizetype lines = FileBytes(second).count('\n');
        QCOMPARE(rig.frame.statusBar()->currentMessage(),
                 QStringLiteral("Saved %1 lines to %2").arg(lines).arg(second));
        QCOMPARE(pane->toolTip(), QString());
        QVERIFY(!rig.frame.Action(SettingsCommand::StartSavingRaw)->isChecked());
    }

    // What the desktop program records, set up through its own windows, is
    // byte for byte what the engine writes for the same readings and settings.
    void recordingMatchesTheEngineForTheSameReadings() {
        sim::MeterConfig config;
        config.readingPeriod = milliseconds(20);
        config.noise = 0.05;
        Rig rig(config);
        rig.ConnectFrame();
        rig.frame.Action(FrameCommand::ShowDataSampling)->trigger();
        // 10 a second, periods of 1 second, 3 of them, time stamps.
        ApplySampling(rig.frame.Panel().DataSampling(), 0, QStringLiteral("1"), 0, QStringLiteral("3"), 1, 1);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("desktop.dat"));
        rig.frame.SetDataFileChooser([&](const QString&) { return path; });
        rig.frame.Action(SettingsCommand::StartSavingBoth)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session.Snapshot().Recording(), 10000);  // the last period ends it
        const QByteArray recorded = FileBytes(path);
        const std::vector<float> readings = StampedReadings(recorded);
        QCOMPARE(readings.size(), std::size_t{30});

        test::RecordingNotifier notifier;
        AcquisitionEngine engine(notifier);
        SamplingSettings sampling;
        sampling.sampleRate = 0;
        sampling.periodValue = 1;
        sampling.periodUnit = 0;
        sampling.totalValue = 3;
        sampling.totalMode = 1;
        sampling.timeStamp = 1;
        QCOMPARE(rig.session.Snapshot().acquisition.Sampling().periodValue, 1);
        engine.ApplySampling(rig.session.Snapshot().acquisition.Sampling());
        QCOMPARE(engine.Snapshot().acquisition.Sampling(), sampling);  // the window stored what was typed
        const QString expected = folder.filePath(QStringLiteral("engine.dat"));
        QVERIFY(engine.StartSaving(expected.toStdString(), RecordingKind::Both).ok());
        for (float reading : readings) engine.NewValue(reading);
        engine.WaitForDataFile();
        QCOMPARE(recorded, FileBytes(expected));
        QCOMPARE(recorded.count("Maximum: "), 3);
    }

    // "Zero Offset" waits as long as the head needs: a photodiode head may
    // take far longer than the usual time-out to zero.
    void zeroOffsetWaitsLongerForAPhotodiodeHead_data() {
        QTest::addColumn<int>("head");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("photodiode: the long wait") << int(sim::HeadKind::Photodiode) << false;
        QTest::newRow("power: the usual time-out") << int(sim::HeadKind::Power) << true;
    }
    void zeroOffsetWaitsLongerForAPhotodiodeHead() {
        QFETCH(int, head);
        QFETCH(bool, timesOut);
        sim::MeterConfig config;
        config.head = static_cast<sim::HeadKind>(head);
        config.zeroDuration = milliseconds(3300);  // beyond the usual 3000 ms
        Rig rig(config);
        rig.ConnectFrame();
        QSignalSpy lost(&rig.observer, &QtSessionObserver::deviceLost);
        rig.frame.Action(SettingsCommand::ZeroOffsetMenu)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session.CommandInFlight(), 10000);
        QTest::qWait(100);
        // A time-out tells the user once and loses the meter, which the
        // session then takes back: told in the lost meter's box, which
        // closes itself, and in no box that waits for an OK.
        QCOMPARE(lost.count(), timesOut ? 1 : 0);
        QVERIFY(rig.messages.messages.isEmpty() && rig.messages.warnings.isEmpty());
        QTRY_VERIFY(rig.session.IsConnected() && !rig.session.AwaitingMeter());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // A setting the meter refuses leaves the program's state, and so the
    // check marks, as they were.
    void aRefusedSettingChangesNothing() {
        sim::MeterConfig config;
        config.userMultiplier = 2.0f;
        Rig rig(config);
        rig.ConnectFrame();
        sim::MeterFaults faults;
        faults.errorReply["*MUL"] = "E04";
        rig.meter.SetFaults(faults);
        test::AnswerNumberDialog(QStringLiteral("1"));
        rig.frame.Action(SettingsCommand::Multiplier)->trigger();
        rig.WaitIdle();
        QCOMPARE(rig.meter.Commands().back(), std::string("*MUL00000001"));
        QCOMPARE(rig.session.State().userMultiplier, 2.0f);
        rig.frame.UpdateCommandStates();
        QVERIFY(rig.frame.Action(SettingsCommand::Multiplier)->isChecked());
        QVERIFY(!rig.frame.Action(SettingsCommand::None)->isChecked());
        QVERIFY(rig.session.IsConnected());
    }
};

}  // namespace corvane

QTEST_MAIN(corvane::MainWindowToolsTest)
#include "MainWindowToolsTest.moc"
