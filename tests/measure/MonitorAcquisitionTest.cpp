/*
 * Checks the acquisition settings and their counters: the defaults, how a period value and unit
 * become seconds and samples, the period-end test at sizes past 32 bits, the thinning factor for
 * each sample-rate index, counter wrap-around, and the round trip between the settings and their
 * archive record. Each test builds a fresh MonitorAcquisition, sets the public fields directly and
 * reads the derived methods, so no call order is needed.
 */
#include "measure/MonitorAcquisition.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The four flags are checked at once through their sum, which is zero only if each one is zero.
TEST(MonitorAcquisitionTest, StartsWithTenMinutePeriodsAtTenPerSecond) {
    const MonitorAcquisition a;
    EXPECT_EQ(a.sampleRate, 0);
    EXPECT_EQ(a.sampleRateValue, 10);
    EXPECT_EQ(a.PeriodSeconds(), 600);
    EXPECT_EQ(a.PeriodsTarget(), 2147483647);
    EXPECT_EQ(a.savingActive + a.saveRaw + a.saveStatistics + a.timeStamp, 0);
    EXPECT_TRUE(a.filePath.empty());
}

TEST(MonitorAcquisitionTest, PeriodLengthByUnit) {
    struct Case {
        std::int32_t value, unit, seconds;
        std::int64_t samples;
    };
    // Units 0 to 4 multiply the value by 1, 60, 3600, 86400 and 604800 seconds, and the samples
    // are ten times the seconds at the default rate value; for example 2 of unit 1 is 120 s and
    // 1200 samples.
    const Case cases[] = {
        {10, 0, 10, 100},
        {2, 1, 120, 1200},
        {3, 2, 10800, 108000},
        {1, 3, 86400, 864000},
        {2, 4, 1209600, 12096000},
        {10, 5, 0, 0},  // pulses have no length in seconds
        {10, 6, 0, 0},
        {10, -1, 0, 0},
        {0, 0, 0, 0},
        // Longer than the int32 range: clamped seconds, exact samples.
        {2147483647, 4, 2147483647, 2147483647LL * 604800 * 10},
        {-2147483647 - 1, 4, -2147483647 - 1, (-2147483647LL - 1) * 604800 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " unit " << c.unit);
        MonitorAcquisition a;
        a.periodValue = c.value;
        a.periodUnit = c.unit;
        EXPECT_EQ(a.PeriodSeconds(), c.seconds);
        EXPECT_EQ(a.PeriodSamples(), c.samples);
    }
}

TEST(MonitorAcquisitionTest, PeriodTestDoesNotOverflowTenTimesTheSeconds) {
    // 3e8 s fits an int32, 3e9 samples do not: in 32 bits they wrap to
    // -1294967296, of which this counter would be a multiple.
    MonitorAcquisition a;
    // Unit 0 is seconds, so the period is 3e9 samples and the 64-bit counter test finds 1294967296
    // no multiple of it.
    a.periodValue = 300000000;
    a.periodUnit = 0;
    a.sampleCounter = 1294967296;
    EXPECT_FALSE(a.PowerPeriodEnds());
}

// expected[rate + 1] maps rates -1 to 7 onto the table: rates 0 to 5 give 1 up to 36000, and -1, 6
// and 7 give 0.
TEST(MonitorAcquisitionTest, ThinningFactorsBySampleRate) {
    const std::int32_t expected[] = {0, 1, 10, 100, 600, 6000, 36000, 0, 0};
    for (std::int32_t rate = -1; rate <= 7; ++rate) {
        EXPECT_EQ(MonitorAcquisition::ThinningFactor(rate), expected[rate + 1]) << rate;
    }
}

TEST(MonitorAcquisitionTest, CountersWrapInsteadOfOverflowing) {
    MonitorAcquisition a;
    a.sampleCounter = std::numeric_limits<std::int32_t>::max();
    a.periodsDone = std::numeric_limits<std::int32_t>::max();
    // Both increments start at the int32 maximum, so a wrap lands each counter on the minimum and
    // avoids signed overflow.
    a.CountSample();
    a.CountPeriod();
    EXPECT_EQ(a.sampleCounter, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(a.periodsDone, std::numeric_limits<std::int32_t>::min());
}

// The record holds the three values first and then rate, unit, mode and timestamp, which is not
// the struct's order; converting back must give the same record.
TEST(MonitorAcquisitionTest, SettingsRecordKeepsTheArchiveOrder) {
    const SamplingRecord record = {1, 2, 3, 4, 5, 6, 7};
    const SamplingSettings s = FromSamplingRecord(record);
    EXPECT_EQ(s.sampleRateValue, 1);
    EXPECT_EQ(s.periodValue, 2);
    EXPECT_EQ(s.totalValue, 3);
    EXPECT_EQ(s.sampleRate, 4);
    EXPECT_EQ(s.periodUnit, 5);
    EXPECT_EQ(s.totalMode, 6);
    EXPECT_EQ(s.timeStamp, 7);
    EXPECT_EQ(ToSamplingRecord(s), record);
}

}  // namespace
}  // namespace corvane
