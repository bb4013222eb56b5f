#include "measure/AcquisitionEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

// A data file that takes nothing until Release(): a FIFO, whose open() for
// writing waits for a reader as the open() of a file on a mount that does not
// answer waits for the server.
class StalledFile {
public:
    explicit StalledFile(std::string path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
    ~StalledFile() {
        if (reader_ >= 0) ::close(reader_);
    }
    StalledFile(const StalledFile&) = delete;
    StalledFile& operator=(const StalledFile&) = delete;

    bool Ok() const { return made_; }
    const std::string& Path() const { return path_; }
    // The waiting open() returns, and what is written stays in the pipe.
    void Release() {
        if (reader_ < 0) reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // What has been written so far (less than the pipe holds).
    std::string Take() const {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(reader_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        return text;
    }

private:
    std::string path_;
    bool made_ = false;
    int reader_ = -1;
};

// Releases the file on every way out of a test, before its threads are waited for.
struct ReleaseOnExit {
    StalledFile& file;
    ~ReleaseOnExit() { file.Release(); }
};

TEST(AcquisitionEngineTest, SampleRateOnePassesEveryTenthValue) {
    EngineRig rig;
    rig.Sample(1, 10, kMinutes);
    rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both);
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
        rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both);
        rig.Feed(1, 100);

        const EngineSnapshot s = rig.engine.Snapshot();
        EXPECT_EQ(s.acquisition.sampleCounter, 100);
        EXPECT_EQ(s.statistics.count, 0);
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
    rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both);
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
    rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw);  // a new recording counts afresh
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
        rig.engine.StartSaving(rig.DataPath(), c.kind);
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
    rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw);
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

TEST(AcquisitionEngineTest, StopSavingKeepsThePathForALaterRun) {
    EngineRig rig;
    rig.Sample(0, 1, kSeconds);
    rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw);
    rig.Feed(1, 5);
    rig.engine.StopSaving();
    EXPECT_FALSE(rig.engine.Snapshot().Recording());
    EXPECT_EQ(rig.engine.Snapshot().acquisition.filePath, rig.DataPath());

    rig.engine.StartStatistics();
    rig.Feed(1, 25);
    const std::vector<std::string> lines = rig.DataLines();
    ASSERT_EQ(lines.size(), 5u + 6 + 6);  // no raw lines after the stop, one block a period
    EXPECT_EQ(lines[4], "5.000000000000");
    EXPECT_EQ(lines[7], "Average: 5.500000000000");
    EXPECT_EQ(lines[13], "Average: 15.500000000000");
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
        rig.engine.StartSaving(rig.DataPath(), c.kind);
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
    rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw);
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

    rig.engine.StartSaving(rig.DataPath(), RecordingKind::Statistics);
    rig.Feed(7, 7);
    EXPECT_EQ(rig.engine.Snapshot().statistics.count, 4);

    rig.engine.StartStatistics();
    rig.Feed(8, 8);
    EXPECT_EQ(rig.engine.Snapshot().statistics.count, 1);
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
    rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both);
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
        rig.engine.StartSaving(files[round % 2], kinds[round % 3]);
        if (round % 5 == 0) rig.engine.StartStatistics();
        (void)rig.engine.RecordingFault();
        rig.engine.StopSaving();
    }
    pump.join();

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

// The window reads the engine every few hundred milliseconds; a data file that
// does not answer must hold up only the threads that write to it, and the
// lines must reach it whole and in order once it answers.
TEST(AcquisitionEngineTest, AStalledDataFileHoldsUpOnlyTheThreadsThatWrite) {
    EngineRig rig;
    StalledFile file(rig.folder.File("stalled.dat"));
    ASSERT_TRUE(file.Ok());
    rig.Sample(0, 10, kMinutes);
    rig.engine.StartSaving(file.Path(), RecordingKind::Both);

    std::atomic<bool> firstLineWritten{false};
    std::future<void> pump;
    std::future<EngineSnapshot> window;
    std::future<void> command;
    std::future<void> blockQueued;
    const ReleaseOnExit release{file};

    pump = std::async(std::launch::async, [&] {
        rig.engine.NewValue(1.0f);  // its line waits for the reader
        firstLineWritten = true;
        rig.engine.NewValue(2.0f);
        rig.engine.NewValue(3.0f);
    });
    window = std::async(std::launch::async, [&] {
        EngineSnapshot snapshot;
        while ((snapshot = rig.engine.Snapshot()).rawValue != 1.0f) std::this_thread::yield();
        (void)rig.engine.RefreshStatisticsProgress();
        (void)rig.engine.UnitText();
        (void)rig.engine.LowestScaleIndex();
        (void)rig.engine.RecordingFault();
        return snapshot;
    });
    ASSERT_EQ(window.wait_for(kPatience), std::future_status::ready) << "the window waits for the data file";
    EXPECT_FALSE(firstLineWritten);  // the line was still waiting while the window read
    EXPECT_EQ(window.get().statistics.count, 1);

    // A command that writes waits its turn behind the pump's line; its block
    // is taken (and the statistics reset) without waiting.
    command = std::async(std::launch::async, [&] { rig.engine.WriteStatistics(file.Path()); });
    blockQueued = std::async(std::launch::async, [&] {
        while (rig.engine.Snapshot().statistics.count != 0) std::this_thread::yield();
    });
    ASSERT_EQ(blockQueued.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(firstLineWritten);

    file.Release();
    ASSERT_EQ(pump.wait_for(kPatience), std::future_status::ready);
    ASSERT_EQ(command.wait_for(kPatience), std::future_status::ready);
    Statistics firstValue;
    firstValue.running = 1;
    firstValue.AddStatistic(1.0);
    DataFileFormatter formatter;
    std::string expected = formatter.RawLine(1.0f);
    expected += formatter.StatisticsBlock(firstValue);
    expected += formatter.RawLine(2.0f);
    expected += formatter.RawLine(3.0f);
    EXPECT_EQ(file.Take(), expected);
    EXPECT_TRUE(rig.engine.RecordingFault().ok());
    EXPECT_TRUE(rig.notifier.Messages().empty());
}

}  // namespace
}  // namespace corvane
