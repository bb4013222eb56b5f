#include "measure/AlarmDetector.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// An event with the time of the reading that told it.
struct Told {
    double at;
    AlarmEvent event;
};

struct Reading {
    double seconds;
    double value;
};

AlarmDetector Detector(const AlarmLimits& limits) {
    Result<AlarmDetector> detector = AlarmDetector::Create(limits);
    EXPECT_TRUE(detector.ok()) << (detector.ok() ? "" : detector.error().text);
    return std::move(detector).value();
}

std::vector<Told> Feed(AlarmDetector& detector, const std::vector<Reading>& readings) {
    std::vector<Told> told;
    for (const Reading& reading : readings) {
        for (const AlarmEvent& event : detector.NewReading(reading.value, reading.seconds)) {
            told.push_back({reading.seconds, event});
        }
    }
    return told;
}

// A band of 11.00 mW to 12.90 mW; once a second, in mW. Two spikes above
// (1 s, 3 s) shorter than a hold of 2 s; a real excursion above from 5 s to
// 14 s that hovers just inside the limit (8 s to 10 s, 14 s) and pokes out
// again (11 s to 13 s), then, well inside, a reading just inside (12.70 mW at
// 16 s); one below from 20 s to 23 s that ends just inside (11.10 mW at
// 23 s). A hysteresis of 0.02 clears the high bound at 12.642 mW or below and
// the low one at 11.22 mW or above.
const std::vector<Reading> kEdgeStream = {
    {0, 12.50},  {1, 12.95},  {2, 12.50},  {3, 12.95},  {4, 12.40},  {5, 13.10},  {6, 13.12},
    {7, 13.05},  {8, 12.85},  {9, 12.88},  {10, 12.80}, {11, 12.95}, {12, 13.00}, {13, 12.96},
    {14, 12.85}, {15, 12.50}, {16, 12.70}, {17, 12.40}, {18, 12.45}, {19, 12.50}, {20, 10.80},
    {21, 10.70}, {22, 10.90}, {23, 11.10}, {24, 11.50}, {25, 12.00}, {26, 12.20}, {27, 12.10},
};

// What a reading told: when, whether it began or ended, which side, and the
// reading (in mW) and time that began it.
struct Expected {
    double at;
    AlarmChange change;
    AlarmSide side;
    double milliwatts;
    double seconds;
};

constexpr AlarmChange kCross = AlarmChange::Crossing;
constexpr AlarmChange kClear = AlarmChange::Cleared;
constexpr AlarmSide kAbove = AlarmSide::Above;
constexpr AlarmSide kBelow = AlarmSide::Below;

TEST(AlarmDetectorTest, NoiseAtTheEdgeTellsOneCrossingAndOneClearingPerExcursion) {
    struct Case {
        const char* name;
        AlarmDamping damping;
        std::vector<Expected> told;
    } cases[] = {
        // Every crossing of a bound is told, and every return.
        {"neither",
         {0.0, 0.0},
         {{1, kCross, kAbove, 12.95, 1},
          {2, kClear, kAbove, 12.50, 2},
          {3, kCross, kAbove, 12.95, 3},
          {4, kClear, kAbove, 12.40, 4},
          {5, kCross, kAbove, 13.10, 5},
          {8, kClear, kAbove, 12.85, 8},
          {11, kCross, kAbove, 12.95, 11},
          {14, kClear, kAbove, 12.85, 14},
          {20, kCross, kBelow, 10.80, 20},
          {23, kClear, kBelow, 11.10, 23}}},
        // The spikes are held off, but hovering inside for 2 s clears, and the
        // poke out for 2 s is a second alarm.
        {"hold only",
         {2.0, 0.0},
         {{7, kCross, kAbove, 13.10, 5},
          {10, kClear, kAbove, 12.85, 8},
          {13, kCross, kAbove, 12.95, 11},
          {16, kClear, kAbove, 12.85, 14},
          {22, kCross, kBelow, 10.80, 20},
          {25, kClear, kBelow, 11.10, 23}}},
        // Hovering is no clearing, but each spike is an alarm.
        {"hysteresis only",
         {0.0, 0.02},
         {{1, kCross, kAbove, 12.95, 1},
          {2, kClear, kAbove, 12.50, 2},
          {3, kCross, kAbove, 12.95, 3},
          {4, kClear, kAbove, 12.40, 4},
          {5, kCross, kAbove, 13.10, 5},
          {15, kClear, kAbove, 12.50, 15},
          {20, kCross, kBelow, 10.80, 20},
          {24, kClear, kBelow, 11.50, 24}}},
        // One alarm for each excursion; 12.70 mW at 16 s starts the clearing
        // that began at 15 s over.
        {"both",
         {2.0, 0.02},
         {{7, kCross, kAbove, 13.10, 5},
          {19, kClear, kAbove, 12.40, 17},
          {22, kCross, kBelow, 10.80, 20},
          {26, kClear, kBelow, 11.50, 24}}},
    };
    std::vector<Reading> watts = kEdgeStream;
    for (Reading& reading : watts) reading.value *= 1e-3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmLimits limits;
        limits.band = {11.00e-3, 12.90e-3, "W"};
        limits.bandDamping = c.damping;
        AlarmDetector detector = Detector(limits);
        const std::vector<Told> told = Feed(detector, watts);
        ASSERT_EQ(told.size(), c.told.size());
        for (std::size_t i = 0; i < told.size(); ++i) {
            SCOPED_TRACE(i);
            const Expected& e = c.told[i];
            EXPECT_EQ(told[i].at, e.at);
            EXPECT_EQ(told[i].event, (AlarmEvent{AlarmKind::Reading, e.change, e.side, e.milliwatts * 1e-3,
                                                 e.side == kAbove ? 12.90e-3 : 11.00e-3, e.seconds}));
        }
    }
}

TEST(AlarmDetectorTest, StabilitiesOfTheLastSecondsCrossAndClear) {
    // Once a second; a window of 4 s holds five readings. Worked by hand:
    //  5 s: 10 10 10 10 9   mean 9.8,  squares 0.8/5, RMS 4.08 %, PTP 10.2 %
    //  6 s: 10 10 10 9 11   mean 10,   squares 2/5,   RMS 6.32 %, PTP 20 %
    //  7 s: 10 10 9 11 9    mean 9.8,  squares 2.8/5, RMS 7.64 %, PTP 20.4 %
    //  8 s: 10 9 11 9 11 and 9 s: 9 11 9 11 10, mean 10, squares 4/5, RMS 8.94 %, PTP 20 %
    // 10 s: 11 9 11 10 10   mean 10.2, squares 2.8/5, RMS 7.34 %, PTP 19.6 %
    // 11 s: 9 11 10 10 10   mean 10,   squares 2/5,   RMS 6.32 %, PTP 20 %
    // 12 s: 11 10 10 10 10  mean 10.2, squares 0.8/5, RMS 3.92 %, PTP 9.80 %
    const std::vector<Reading> stream = {
        {0, 10}, {1, 10}, {2, 10},  {3, 10},  {4, 10},  {5, 9},   {6, 11},  {7, 9},
        {8, 11}, {9, 10}, {10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10},
    };
    AlarmLimits limits;
    limits.rms = StatisticLimit{5.0, 4.0, {}};
    limits.peakToPeak = StatisticLimit{15.0, 4.0, {}};
    AlarmDetector detector = Detector(limits);
    const std::vector<Told> told = Feed(detector, stream);

    ASSERT_EQ(told.size(), 4u);
    const double rmsAt6 = std::sqrt(0.4) / 10.0 * 100.0;
    const double rmsAt12 = std::sqrt(0.16) / 10.2 * 100.0;
    const AlarmEvent expected[] = {
        {AlarmKind::Rms, kCross, kAbove, rmsAt6, 5.0, 6},
        {AlarmKind::PeakToPeak, kCross, kAbove, 20.0, 15.0, 6},
        {AlarmKind::Rms, kClear, kAbove, rmsAt12, 5.0, 12},
        {AlarmKind::PeakToPeak, kClear, kAbove, 1.0 / 10.2 * 100.0, 15.0, 12},
    };
    for (std::size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(told[i].at, expected[i].seconds);
        EXPECT_EQ(told[i].event.kind, expected[i].kind);
        EXPECT_EQ(told[i].event.change, expected[i].change);
        EXPECT_NEAR(told[i].event.value, expected[i].value, 1e-9);
        EXPECT_EQ(told[i].event.limit, expected[i].limit);
    }
}

TEST(AlarmDetectorTest, ADriftIsHeldToItsLimitBothWays) {
    // 1 W moving by 0.1 mW a second: 36 % of the mean an hour, told once the
    // 10 s window has filled, at 10 s, as rising above 30 %/h or falling
    // below -30 %/h.
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        AlarmLimits limits;
        limits.drift = StatisticLimit{30.0, 10.0, {}};
        AlarmDetector detector = Detector(limits);
        std::vector<Reading> readings;
        for (int t = 0; t <= 10; ++t) readings.push_back({static_cast<double>(t), 1.0 + sign * 1e-4 * (t - 5)});
        const std::vector<Told> told = Feed(detector, readings);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].at, 10.0);
        EXPECT_EQ(told[0].event.kind, AlarmKind::Drift);
        EXPECT_EQ(told[0].event.side, sign > 0 ? kAbove : kBelow);
        EXPECT_EQ(told[0].event.limit, sign * 30.0);
        EXPECT_NEAR(told[0].event.value, sign * 36.0, 1e-9);
    }
}

TEST(AlarmDetectorTest, AMeterAwayIsToldAtOnceAndItsGapStartsTheHoldOver) {
    AlarmLimits limits;
    limits.band.high = 12.90e-3;
    limits.bandDamping.holdSeconds = 2.0;
    AlarmDetector detector = Detector(limits);
    const AlarmEvent away{AlarmKind::MeterAway, kCross, kAbove, 0.0, 0.0, 1.0};

    EXPECT_TRUE(detector.NewReading(13.0e-3, 0.0).empty());  // a crossing being held
    EXPECT_EQ(detector.MeterAway(1.0), away);
    EXPECT_EQ(detector.MeterAway(1.5), std::nullopt);
    EXPECT_EQ(detector.Active(), std::vector<AlarmEvent>{away});
    EXPECT_EQ(detector.MeterBack(5.0), (AlarmEvent{AlarmKind::MeterAway, kClear, kAbove, 0.0, 0.0, 5.0}));
    EXPECT_EQ(detector.MeterBack(5.5), std::nullopt);
    EXPECT_TRUE(detector.Active().empty());

    // Held from 0 s the reading at 6 s would be told; the gap started it over.
    EXPECT_TRUE(detector.NewReading(13.0e-3, 6.0).empty());
    EXPECT_TRUE(detector.NewReading(13.0e-3, 7.0).empty());
    const AlarmEvent crossing{AlarmKind::Reading, kCross, kAbove, 13.0e-3, 12.90e-3, 6.0};
    EXPECT_EQ(detector.NewReading(13.0e-3, 8.0), std::vector<AlarmEvent>{crossing});

    // An alarm in force outlasts a gap.
    ASSERT_TRUE(detector.MeterAway(9.0).has_value());
    EXPECT_EQ(detector.Active().size(), 2u);
    ASSERT_TRUE(detector.MeterBack(10.0).has_value());
    EXPECT_EQ(detector.Active(), std::vector<AlarmEvent>{crossing});
}

TEST(AlarmDetectorTest, LimitsItCannotJudgeByAreRefused) {
    AlarmLimits limits;
    limits.band = {13e-3, 11e-3, "W"};
    const Result<AlarmDetector> detector = AlarmDetector::Create(limits);
    ASSERT_FALSE(detector.ok());
    EXPECT_EQ(detector.error().kind, Failure::CallerMistake);
}

}  // namespace
}  // namespace corvane
