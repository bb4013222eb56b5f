#include "measure/AcquisitionEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/RecordingSidecar.h"
#include "tests/measure/EngineTestSupport.h"

namespace corvane {
namespace {

using test::EngineRig;

constexpr int kPower = 0;
constexpr int kEnergy = 1;
constexpr int kSeconds = 0;
constexpr int kMinutes = 1;
constexpr int kPulses = 5;

// How long a thread that must not wait is given before the test calls it stuck.
constexpr std::chrono::seconds kPatience{10};

// A data file that takes nothing until Release(): the engine's writer waits in
// each step as it would in the open() or write() of a mount that does not
// answer. The latch is shared with the hook, so a writer that is left behind
// may outlive the test's objects.
class StallingWrites {
public:
    ~StallingWrites() { Release(); }

    std::function<void()> Hook() const {
        return [latch = latch_] {
            std::unique_lock lock(latch->mutex);
            latch->stalled = true;
            latch->changed.notify_all();
            latch->changed.wait(lock, [&] { return latch->released; });
        };
    }
    // The writer has begun a step and waits in it.
    bool WaitUntilStalled() const {
        std::unique_lock lock(latch_->mutex);
        return latch_->changed.wait_for(lock, kPatience, [&] { return latch_->stalled; });
    }
    void Release() {
        {
            std::lock_guard lock(latch_->mutex);
            latch_->released = true;
        }
        latch_->changed.notify_all();
    }

private:
    struct Latch {
        std::mutex mutex;
        std::condition_variable changed;
        bool stalled = false;
        bool released = false;
    };
    std::shared_ptr<Latch> latch_ = std::make_shared<Latch>();
};

// An engine whose data file stalls from the recording's first step on.
struct StalledRig {
    explicit StalledRig(std::chrono::milliseconds patience,
                        std::size_t queueLimit = DataFileOutboxOptions{}.queueLimit) {
        DataFileOutboxOptions options;
        options.patience = patience;
        options.queueLimit = queueLimit;
        options.beforeEachStep = stall.Hook();
        engine = std::make_unique<AcquisitionEngine>(notifier, ticks, options);
    }
    ~StalledRig() { stall.Release(); }

    StallingWrites stall;
    test::RecordingNotifier notifier;
    test::FakeTicks ticks;
    test::TempFolder folder;
    std::unique_ptr<AcquisitionEngine> engine;
};

TEST(AcquisitionEngineTest, SampleRateOnePassesEveryTenthValue) {
    EngineRig rig;
    rig.Sample(1, 10, kMinutes);
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both).ok());
    rig.Feed(1, 25);

    EXPECT_EQ(rig.DataLines(), (std::vector<std::string>{"10.000000000000", "20.000000000000"}));
    const EngineSnapshot s = rig.engine.Snapshot();
    EXPECT_EQ(s.statistics.count, 2);
    EXPECT_EQ(s.statistics.minimum, 10.0);
    EXPECT_EQ(s.statistics.maximum, 20.0);
    EXPECT_EQ(s.acquisition.sampleCounter, 25);
    EXPECT_EQ(s.rawValue, 25.0f);
}

TEST(AcquisitionEngineTest, StoredSampleRateOutsideTheTableCountsButPassesNothing) {
    for (const int rate : {6, 7, -1}) {
        SCOPED_TRACE(rate);
        EngineRig rig;
        rig.engine.LoadSampling({10, 10, 1, rate, kMinutes, 0, 0});
        ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both).ok());
        rig.Feed(1, 100);

        const EngineSnapshot s = rig.engine.Snapshot();
        EXPECT_EQ(s.acquisition.sampleCounter, 100);
        EXPECT_EQ(s.statistics.count, 0);
        rig.engine.WaitForDataFile();
        EXPECT_FALSE(std::filesystem::exists(rig.DataPath()));
    }
}

TEST(AcquisitionEngineTest, TenSecondPeriodsEndEveryHundredValuesWithFreshStatistics) {
    EngineRig rig;
    rig.Sample(0, 10, kSeconds);
    rig.engine.StartStatistics();
    std::vector<int> ends;
    for (int v = 1; v <= 350; ++v) {
        const int before = rig.engine.Snapshot().acquisition.periodsDone;
        rig.engine.NewValue(static_cast<float>(v));
        if (rig.engine.Snapshot().acquisition.periodsDone != before) ends.push_back(v);
    }
    EXPECT_EQ(ends, (std::vector<int>{100, 200, 300}));
    const Statistics& stats = rig.engine.Snapshot().statistics;
    EXPECT_EQ(stats.count, 50);
    EXPECT_EQ(stats.minimum, 301.0);
    EXPECT_EQ(stats.running, 1);
}

TEST(AcquisitionEngineTest, LastPeriodOfABothRecordingEndsIt) {
    EngineRig rig;
    rig.Sample(0, 1, kSeconds, 2);
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both).ok());
    rig.Feed(1, 25);

    const std::vector<std::string> lines = rig.DataLines();
    ASSERT_EQ(lines.size(), 32u);  // 10 values, a block, 10 values, the last block
    EXPECT_EQ(lines[9], "10.000000000000");
    EXPECT_EQ(lines[10], "Maximum: 10.000000000000");
    EXPECT_EQ(lines[11], "Minimum: 1.000000000000");
    EXPECT_EQ(lines[12], "Average: 5.500000000000");
    EXPECT_EQ(lines[16], "11.000000000000");
    EXPECT_EQ(lines[26], "Maximum: 20.000000000000");
    EXPECT_EQ(lines[28], "Average: 15.500000000000");
    EXPECT_EQ(lines[31].rfind("PTP stability: ", 0), 0u);

    const EngineSnapshot s = rig.engine.Snapshot();
    EXPECT_FALSE(s.Recording());
    EXPECT_EQ(s.statistics.running, 0);
    EXPECT_EQ(s.statistics.elapsedShown, 1);
    EXPECT_EQ(s.acquisition.filePath, "");
    EXPECT_EQ(s.recording.lines, 32);  // what the status bar counts is what the file got

    rig.ticks.Set(9000);
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw).ok());  // a new recording counts afresh
    rig.Feed(1, 10);
    EXPECT_EQ(rig.engine.Snapshot().recording.lines, 10);
    EXPECT_EQ(rig.engine.Snapshot().recording.startTick, 9000u);
}

TEST(AcquisitionEngineTest, EnergyPeriodsCountPulsesOnlyDuringARun) {
    struct Case {
        RecordingKind kind;
        int periodsDone;
        bool stillRecording;
        std::size_t lines;
    };
    const Case cases[] = {
        {RecordingKind::Raw, 0, true, 20},            // no run: the periods never end
        {RecordingKind::Both, 2, false, 10 + 6 + 6},  // 5 pulses a period, 2 periods
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EngineRig rig;
        rig.SetEnergyMode(kEnergy);
        rig.Sample(0, 5, kPulses, 2);
        ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), c.kind).ok());
        rig.Feed(1, 20);

        const EngineSnapshot s = rig.engine.Snapshot();
        EXPECT_EQ(s.acquisition.periodsDone, c.periodsDone);
        EXPECT_EQ(s.Recording(), c.stillRecording);
        EXPECT_EQ(s.acquisition.sampleCounter, 0);
        EXPECT_EQ(rig.DataLines().size(), c.lines);
    }
}

TEST(AcquisitionEngineTest, StatisticsRunDuringARawRecordingAppendsEveryBlockButTheLast) {
    EngineRig rig;
    rig.Sample(0, 1, kSeconds, 3);
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw).ok());
    rig.engine.StartStatistics();
    rig.Feed(1, 35);

    const std::vector<std::string> lines = rig.DataLines();
    ASSERT_EQ(lines.size(), 10u + 6 + 10 + 6 + 10);
    EXPECT_EQ(lines[12], "Average: 5.500000000000");
    EXPECT_EQ(lines[28], "Average: 15.500000000000");
    EXPECT_EQ(lines.back(), "30.000000000000");
    const EngineSnapshot s = rig.engine.Snapshot();
    EXPECT_FALSE(s.Recording());
    EXPECT_EQ(s.statistics.running, 0);
}

// After "Stop Saving" the file keeps what was written and gets nothing more,
// whether the statistics run went on from the recording ("Stat", "Both") or
// was started later; the path stays known.
TEST(AcquisitionEngineTest, NothingIsWrittenAfterStopSaving) {
    struct Case {
        const char* name;
        RecordingKind kind;
        bool runStartedAfterTheStop;
        std::size_t linesBeforeTheStop;
    };
    // 10 values a period of 1 s: "Stat" and "Both" start a run with the
    // recording; 5 values are fed before the stop, too few to end a period.
    const Case cases[] = {
        {"raw, then a run", RecordingKind::Raw, true, 5},
        {"statistics, the run going on", RecordingKind::Statistics, false, 0},
        {"both, the run going on", RecordingKind::Both, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.Sample(0, 1, kSeconds);
        ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), c.kind).ok());
        rig.Feed(1, 5);
        rig.engine.StopSaving();
        EXPECT_FALSE(rig.engine.Snapshot().Recording());
        EXPECT_EQ(rig.engine.Snapshot().acquisition.filePath, rig.DataPath());

        if (c.runStartedAfterTheStop) rig.engine.StartStatistics();
        rig.Feed(6, 25);  // two periods end and their blocks go nowhere
        EXPECT_EQ(rig.engine.Snapshot().statistics.running, 1);
        EXPECT_EQ(rig.DataLines().size(), c.linesBeforeTheStop);
    }
}

TEST(AcquisitionEngineTest, ZeroPeriodNeverEnds) {
    struct Case {
        const char* name;
        int energyMode, periodValue, periodUnit;
        RecordingKind kind;
    };
    const Case cases[] = {
        {"0 seconds", kPower, 0, kSeconds, RecordingKind::Both},
        {"pulses in power mode", kPower, 10, kPulses, RecordingKind::Both},
        {"unknown unit", kPower, 10, 9, RecordingKind::Both},
        {"0 pulses in a run", kEnergy, 0, kPulses, RecordingKind::Both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.SetEnergyMode(c.energyMode);
        rig.Sample(0, c.periodValue, c.periodUnit, 1);
        ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), c.kind).ok());
        rig.Feed(1, 1000);

        const EngineSnapshot s = rig.engine.Snapshot();
        EXPECT_EQ(s.acquisition.periodsDone, 0);
        EXPECT_TRUE(s.Recording());
        EXPECT_EQ(rig.DataLines().size(), 1000u);
    }
}

TEST(AcquisitionEngineTest, ZeroPulsesWithoutARunEndAPeriodOnEveryPulse) {
    EngineRig rig;
    rig.SetEnergyMode(kEnergy);
    rig.Sample(0, 0, kPulses, 3);
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw).ok());
    rig.Feed(1, 2);
    EXPECT_EQ(rig.engine.Snapshot().acquisition.periodsDone, 2);
    EXPECT_TRUE(rig.engine.Snapshot().Recording());
    rig.Feed(3, 5);
    EXPECT_FALSE(rig.engine.Snapshot().Recording());  // the third period was the last
    EXPECT_EQ(rig.DataLines().size(), 3u);
}

TEST(AcquisitionEngineTest, SavingStatContinuesAStoppedRunWhileStartResetsIt) {
    EngineRig rig;
    rig.engine.StartStatistics();
    rig.Feed(1, 3);
    rig.engine.StopStatistics();
    rig.Feed(4, 6);
    EXPECT_EQ(rig.engine.Snapshot().statistics.count, 3);

    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Statistics).ok());
    rig.Feed(7, 7);
    EXPECT_EQ(rig.engine.Snapshot().statistics.count, 4);

    rig.engine.StartStatistics();
    rig.Feed(8, 8);
    EXPECT_EQ(rig.engine.Snapshot().statistics.count, 1);
    rig.engine.WaitForDataFile();
    EXPECT_FALSE(std::filesystem::exists(rig.DataPath()));  // no period ended, no raw lines
}

TEST(AcquisitionEngineTest, UnitAndLowestScaleFollowTheEnergyMode) {
    struct Case {
        int energyMode;
        const char* unit;
        int lowest;
    };
    for (const Case& c : {Case{kPower, "W", 7}, Case{kEnergy, "J", -1}}) {
        EngineRig rig;
        rig.engine.Store().Update([&](DeviceState& s, DeviceMemoryImage&) {
            s.energyMode = c.energyMode;
            s.minScale = 7;
        });
        EXPECT_EQ(rig.engine.UnitText(), c.unit);
        EXPECT_EQ(rig.engine.LowestScaleIndex(), c.lowest);
        EXPECT_EQ(rig.engine.Snapshot().energyMode, c.energyMode);
    }
}

// Loading a settings file ends a recording outright, so the status bar does
// not show "REC" for a file that no longer grows.
TEST(AcquisitionEngineTest, LoadingTheSamplingSettingsEndsARecording) {
    EngineRig rig;
    const SamplingRecord record = {20, 3, 4, 2, kMinutes, 1, 1};
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both).ok());
    rig.engine.LoadSampling(record);
    const EngineSnapshot loaded = rig.engine.Snapshot();
    EXPECT_EQ(ToSamplingRecord(loaded.acquisition.Sampling()), record);
    EXPECT_FALSE(loaded.Recording());
}

// The receive pump feeds readings while the UI thread reads and runs the
// recording commands; run under ThreadSanitizer this shows any unguarded
// access, and the files must hold whole lines only.
TEST(AcquisitionEngineTest, ReadingsAndCommandsFromTwoThreads) {
    EngineRig rig;
    rig.Sample(0, 1, kSeconds);
    const std::string files[] = {rig.folder.File("a.dat"), rig.folder.File("b.dat")};
    std::atomic<bool> done{false};
    std::thread pump([&] {
        for (int v = 1; v <= 20000; ++v) rig.engine.NewValue(static_cast<float>(v));
        done = true;
    });
    const RecordingKind kinds[] = {RecordingKind::Raw, RecordingKind::Statistics, RecordingKind::Both};
    for (int round = 0; !done; ++round) {
        const EngineSnapshot s = rig.engine.Snapshot();
        EXPECT_EQ(s.statistics.count, s.statistics.squareCount);
        EXPECT_TRUE(rig.engine.StartSaving(files[round % 2], kinds[round % 3]).ok());
        if (round % 5 == 0) rig.engine.StartStatistics();
        (void)rig.engine.RecordingFault();
        rig.engine.StopSaving();
    }
    pump.join();
    rig.engine.WaitForDataFile();

    EXPECT_EQ(rig.engine.Snapshot().rawValue, 20000.0f);
    const std::regex wholeLine(
        R"(-?\d+\.0{12}|(Maximum|Minimum): (-?\d+\.\d{12}|Out)|(Average|STD deviation): -?\d+\.\d{12})"
        R"(|(RMS|PTP) stability: \d+\.\d{12} %)");
    for (const std::string& file : files) {
        const std::string text = test::ReadText(file);
        EXPECT_TRUE(text.empty() || text.ends_with("\r\n"));
        for (const std::string& line : test::Lines(text)) {
            ASSERT_TRUE(std::regex_match(line, wholeLine)) << line;
        }
    }
    EXPECT_TRUE(rig.notifier.Messages().empty());
}

// A data file that does not answer holds up no one: not the pump, not the
// window, not a command that writes; the lines reach it whole and in order
// once it answers.
TEST(AcquisitionEngineTest, AStalledDataFileHoldsUpNoOne) {
    StalledRig rig(kPatience);
    AcquisitionEngine& engine = *rig.engine;
    const std::string path = rig.folder.File("stalled.dat");
    ASSERT_TRUE(engine.StartSaving(path, RecordingKind::Both).ok());
    ASSERT_TRUE(rig.stall.WaitUntilStalled());

    std::future<void> pump = std::async(std::launch::async, [&] {
        for (const float value : {1.0f, 2.0f, 3.0f}) engine.NewValue(value);
    });
    ASSERT_EQ(pump.wait_for(kPatience), std::future_status::ready) << "the pump waits for the data file";
    std::future<EngineSnapshot> window = std::async(std::launch::async, [&] {
        (void)engine.RefreshStatisticsProgress();
        (void)engine.UnitText();
        (void)engine.LowestScaleIndex();
        (void)engine.RecordingFault();
        return engine.Snapshot();
    });
    ASSERT_EQ(window.wait_for(kPatience), std::future_status::ready) << "the window waits for the data file";
    EXPECT_EQ(window.get().statistics.count, 3);
    std::future<void> command = std::async(std::launch::async, [&] { engine.WriteStatistics(path); });
    ASSERT_EQ(command.wait_for(kPatience), std::future_status::ready) << "a command waits for the data file";
    EXPECT_EQ(engine.Snapshot().statistics.count, 0);  // the block was taken
    EXPECT_FALSE(std::filesystem::exists(path));

    rig.stall.Release();
    engine.WaitForDataFile();
    Statistics three;
    three.running = 1;
    for (const double value : {1.0, 2.0, 3.0}) three.AddStatistic(value);
    DataFileLineWriter formatter;  // its texts live until its next call
    std::string expected;
    for (const float value : {1.0f, 2.0f, 3.0f}) expected += formatter.RawLine(value);
    expected += formatter.StatisticsBlock(DataFileFigures(three));
    EXPECT_EQ(test::ReadText(path), expected);
    EXPECT_TRUE(engine.RecordingFault().ok());
    EXPECT_TRUE(rig.notifier.Messages().empty());
}

// "Stop Saving" and the end of the engine wait for a file that does not answer
// only for a while; then the status bar, and at the end a message, say which
// file may lack how many lines.
TEST(AcquisitionEngineTest, AStalledDataFileHoldsUpAStopAndTheEndOnlyForAWhile) {
    StalledRig rig(std::chrono::milliseconds(50));
    const std::string path = rig.folder.File("stalled.dat");
    ASSERT_TRUE(rig.engine->StartSaving(path, RecordingKind::Raw).ok());
    ASSERT_TRUE(rig.stall.WaitUntilStalled());
    for (int v = 1; v <= 5; ++v) rig.engine->NewValue(static_cast<float>(v));

    std::future<void> stop = std::async(std::launch::async, [&] { rig.engine->StopSaving(); });
    ASSERT_EQ(stop.wait_for(kPatience), std::future_status::ready) << "the stop waits for the data file";
    const Status fault = rig.engine->RecordingFault();
    ASSERT_FALSE(fault.ok());
    EXPECT_EQ(fault.error().kind, Failure::TimedOut);
    EXPECT_EQ(fault.error().text, "The data file " + path + " does not answer; 5 lines wait for it.");

    std::future<void> end = std::async(std::launch::async, [&] { rig.engine.reset(); });
    ASSERT_EQ(end.wait_for(kPatience), std::future_status::ready) << "the end waits for the data file";
    EXPECT_EQ(rig.notifier.Messages(), std::vector<std::string>{"The data file " + path +
                                                                " did not answer within 50 ms: its last 5 lines "
                                                                "may be missing."});
}

// While the file takes nothing the lines wait in a bounded queue; those that do
// not fit are lost whole, counted, and told, and the rest keep their order.
TEST(AcquisitionEngineTest, LinesThatCannotWaitForAStalledFileAreCountedAndTold) {
    DataFileLineWriter formatter;
    const std::size_t line = formatter.RawLine(1.0f).size();
    StalledRig rig(kPatience, 3 * line);
    AcquisitionEngine& engine = *rig.engine;
    const std::string path = rig.folder.File("stalled.dat");
    ASSERT_TRUE(engine.StartSaving(path, RecordingKind::Raw).ok());
    ASSERT_TRUE(rig.stall.WaitUntilStalled());
    for (int v = 1; v <= 5; ++v) engine.NewValue(static_cast<float>(v));
    Status fault = engine.RecordingFault();
    ASSERT_FALSE(fault.ok());
    EXPECT_EQ(fault.error().kind, Failure::BadData);
    EXPECT_EQ(fault.error().text, "2 lines could not wait for the data file " + path + " and are lost.");

    rig.stall.Release();
    engine.WaitForDataFile();
    engine.NewValue(6.0f);  // there is room again
    engine.WaitForDataFile();
    EXPECT_EQ(test::Lines(test::ReadText(path)),
              (std::vector<std::string>{"1.000000000000", "2.000000000000", "3.000000000000", "6.000000000000"}));
    fault = engine.RecordingFault();
    ASSERT_FALSE(fault.ok());  // the file lacks two lines for good
    EXPECT_EQ(fault.error().kind, Failure::BadData);
    EXPECT_EQ(fault.error().text, std::to_string(2 * line) + " bytes could not be kept for " + path);
    EXPECT_EQ(rig.notifier.Messages(), std::vector<std::string>{"2 lines could not wait for the data file " + path +
                                                                ", which took nothing for too long, and are lost."});

    // The recording's description counts what reached the file and what did not.
    engine.StopSaving();
    const Result<RecordingSidecar> sidecar = ReadRecordingSidecar(RecordingSidecarPath(path));
    ASSERT_TRUE(sidecar.ok()) << sidecar.error().text;
    ASSERT_EQ(sidecar.value().recordings.size(), 1u);
    ASSERT_TRUE(sidecar.value().recordings[0].end);
    EXPECT_EQ(sidecar.value().recordings[0].end->linesWritten, 4u);
    EXPECT_EQ(sidecar.value().recordings[0].end->linesDropped, 2u);
}

// Each recording appended to a data file is described beside it as it
// starts (the meter, the unit, the sampling, the program, the clock's time)
// and completed as it ends, whichever way it ends.
TEST(AcquisitionEngineTest, EachRecordingIsDescribedBesideItsDataFile) {
    using std::chrono::system_clock;
    const system_clock::time_point t0 = system_clock::from_time_t(1797413462);
    std::atomic<int> minutes{0};
    DataFileOutboxOptions options;
    options.clock = [&] { return t0 + std::chrono::minutes(minutes.load()); };
    test::RecordingNotifier notifier;
    test::FakeTicks ticks;
    test::TempFolder folder;
    AcquisitionEngine engine(notifier, ticks, options);
    engine.SetProgram("corvane", "9.8.7");
    engine.Store().Update([](DeviceState& s, DeviceMemoryImage&) {
        s.serialNumber = "204711";
        s.detectorName = "CV-30 \xB5";  // Windows-1252
        s.firmwareVersion = 1.05f;
        s.wavelength = 532;
    });
    const std::string path = folder.File("run.dat");

    SamplingSettings sampling;
    sampling.sampleRate = 1;  // one a second
    sampling.periodValue = 2;
    sampling.periodUnit = 2;  // h
    sampling.timeStamp = 1;
    engine.ApplySampling(sampling);
    ASSERT_TRUE(engine.StartSaving(path, RecordingKind::Raw).ok());
    for (int v = 1; v <= 30; ++v) engine.NewValue(static_cast<float>(v));
    minutes = 90;
    engine.StopSaving();
    const std::uint64_t firstEnd = std::filesystem::file_size(path);

    // An energy head's statistics recording that ends with its last period.
    engine.Store().Update([](DeviceState& s, DeviceMemoryImage&) { s.energyMode = 1; });
    sampling.periodValue = 2;  // pulses
    sampling.totalMode = 1;
    sampling.totalValue = 1;
    sampling.timeStamp = 0;
    engine.ApplySampling(sampling);
    minutes = 100;
    ASSERT_TRUE(engine.StartSaving(path, RecordingKind::Statistics).ok());
    minutes = 101;
    engine.NewValue(1.0f);
    engine.NewValue(2.0f);  // the period, and with it the recording, ends
    minutes = 200;
    engine.StopSaving();  // nothing left to end

    RecordingDescription power;
    power.start = LocalIsoTime(t0);
    power.programName = "corvane";
    power.programVersion = "9.8.7";
    power.serialNumber = "204711";
    power.head = "CV-30 \xC2\xB5";
    power.firmware = 1.05;
    power.wavelength = 532;
    power.unit = "W";
    power.mode = "power";
    power.contents = "raw";
    power.readingInterval = 1.0;
    power.period = 2;
    power.periodUnit = "h";
    power.timeStamps = true;
    power.end = RecordingEnd{LocalIsoTime(t0 + std::chrono::minutes(90)), 3, 0, firstEnd};
    RecordingDescription energy = power;
    energy.start = LocalIsoTime(t0 + std::chrono::minutes(100));
    energy.unit = "J";
    energy.mode = "energy";
    energy.contents = "statistics";
    energy.readingInterval.reset();
    energy.periodUnit = "pulses";
    energy.periods = 1;
    energy.timeStamps = false;
    energy.dataFileStart = firstEnd;
    energy.end = RecordingEnd{LocalIsoTime(t0 + std::chrono::minutes(101)), 6, 0, std::filesystem::file_size(path)};

    const Result<RecordingSidecar> sidecar = ReadRecordingSidecar(RecordingSidecarPath(path));
    ASSERT_TRUE(sidecar.ok()) << sidecar.error().text;
    EXPECT_EQ(sidecar.value(), (RecordingSidecar{{power, energy}}));
    EXPECT_TRUE(notifier.Messages().empty());
}

}  // namespace
}  // namespace corvane
