#include "measure/ReadingHistory.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "measure/AcquisitionEngine.h"
#include "tests/measure/EngineTestSupport.h"

namespace corvane {
namespace {

using test::EngineRig;

std::vector<float> Values(std::initializer_list<float> values) { return values; }

void PushRange(ReadingHistory& history, int first, int last) {
    for (int v = first; v <= last; ++v) history.Push(static_cast<float>(v));
}

TEST(ReadingHistoryTest, EmptyHistoryCopiesNothing) {
    const ReadingHistory history(4);
    const ReadingCopy copy = history.Copy(0, 10);
    EXPECT_EQ(copy.first, 0u);
    EXPECT_TRUE(copy.values.empty());
    EXPECT_EQ(history.NextSequence(), 0u);
}

struct CopyCase {
    const char* name;
    std::uint64_t since;
    std::size_t maxCount;
    std::uint64_t first;
    std::vector<float> values;
};

class ReadingHistoryCopyTest : public testing::TestWithParam<CopyCase> {};

// A ring of four after readings 0 to 5: readings 0 and 1 have been overwritten.
TEST_P(ReadingHistoryCopyTest, CopiesTheNewestReadingsSinceANumber) {
    ReadingHistory history(4);
    PushRange(history, 0, 5);
    ASSERT_EQ(history.NextSequence(), 6u);

    const ReadingCopy copy = history.Copy(GetParam().since, GetParam().maxCount);
    EXPECT_EQ(copy.first, GetParam().first);
    EXPECT_EQ(copy.values, GetParam().values);
    EXPECT_EQ(copy.End(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingHistoryCopyTest,
                         testing::Values(CopyCase{"AllTheRingHolds", 0, 100, 2, Values({2, 3, 4, 5})},
                                         CopyCase{"SinceAnOverwrittenReading", 1, 100, 2, Values({2, 3, 4, 5})},
                                         CopyCase{"SinceAcrossTheWrap", 3, 100, 3, Values({3, 4, 5})},
                                         CopyCase{"SinceTheNewest", 5, 100, 5, Values({5})},
                                         CopyCase{"SinceTheNextReading", 6, 100, 6, {}},
                                         CopyCase{"SinceTheFuture", 50, 100, 6, {}},
                                         CopyCase{"NewestTwo", 0, 2, 4, Values({4, 5})},
                                         CopyCase{"MaxCountAndSinceBothLimit", 3, 2, 4, Values({4, 5})},
                                         CopyCase{"NoneWanted", 0, 0, 6, {}}),
                         [](const testing::TestParamInfo<CopyCase>& param) { return param.param.name; });

TEST(ReadingHistoryTest, KeepsNumberingAcrossManyWraps) {
    ReadingHistory history(3);
    PushRange(history, 0, 1000);
    EXPECT_EQ(history.NextSequence(), 1001u);
    EXPECT_EQ(history.Copy(0, 3).values, Values({998, 999, 1000}));
    EXPECT_EQ(history.Copy(0, 3).first, 998u);
}

// One thread pushes reading n as the value n while another copies: every
// copy must be a run of consecutive readings that ends with the newest one
// pushed before it. The thread sanitizer build checks the locking.
TEST(ReadingHistoryTest, ReaderSeesWholeRunsWhileAWriterPushes) {
    constexpr int kReadings = 20000;
    ReadingHistory history(1000);
    std::thread writer([&] { PushRange(history, 0, kReadings - 1); });

    std::uint64_t lastEnd = 0;
    int faults = 0;
    while (lastEnd < kReadings) {
        const ReadingCopy copy = history.Copy(0, 500);
        for (std::size_t i = 0; i < copy.values.size(); ++i) {
            if (copy.values[i] != static_cast<float>(copy.first + i)) ++faults;
        }
        if (copy.End() < lastEnd || copy.values.size() != std::min<std::uint64_t>(copy.End(), 500)) ++faults;
        lastEnd = copy.End();
    }
    writer.join();
    EXPECT_EQ(faults, 0);
}

// The engine keeps every reading, also those the sample rate thins out, and
// notes where a statistics run begins.
TEST(AcquisitionEngineReadingsTest, KeepsEveryReadingAndWhereTheRunStarts) {
    EngineRig rig;
    rig.Sample(1, 10, 0);  // one value in ten passes to the statistics
    rig.Feed(1, 5);
    EXPECT_EQ(rig.engine.Snapshot().statisticsRunStart, 0u);

    rig.engine.StartStatistics();
    rig.Feed(6, 8);
    const std::uint64_t runStart = rig.engine.Snapshot().statisticsRunStart;
    EXPECT_EQ(runStart, 5u);
    EXPECT_EQ(rig.engine.Readings().Copy(runStart, 100).values, Values({6, 7, 8}));

    // Stopping keeps the run's start; a raw recording starts no run.
    rig.engine.StopStatistics();
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw).ok());
    rig.Feed(9, 9);
    EXPECT_EQ(rig.engine.Snapshot().statisticsRunStart, 5u);
    rig.engine.StopSaving();
}

class AcquisitionEngineRunStartTest : public testing::TestWithParam<RecordingKind> {};

// A recording with statistics starts a run where it starts.
TEST_P(AcquisitionEngineRunStartTest, RecordingWithStatisticsStartsARun) {
    EngineRig rig;
    rig.Feed(1, 7);
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), GetParam()).ok());
    EXPECT_EQ(rig.engine.Snapshot().statisticsRunStart, 7u);
    rig.engine.StopSaving();
}

INSTANTIATE_TEST_SUITE_P(Kinds, AcquisitionEngineRunStartTest,
                         testing::Values(RecordingKind::Statistics, RecordingKind::Both));

}  // namespace
}  // namespace corvane
