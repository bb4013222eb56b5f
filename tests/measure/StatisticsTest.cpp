/*
 * Checks the running statistics accumulator: its reset values, how AddStatistic updates the
 * extremes, average, mean square, deviation and the two stabilities, and what happens with a zero
 * average, NaN, a stopped run and a reset. Values count only while running is nonzero, and a run
 * can be stopped and resumed without losing its sums.
 */
#include "measure/Statistics.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// running is set first because AddStatistic ignores values while it is 0.
Statistics RunningWith(std::initializer_list<double> values) {
    Statistics stats;
    stats.running = 1;
    for (const double v : values) {
        stats.AddStatistic(v);
    }
    return stats;
}

TEST(StatisticsTest, StartsFromTheResetValues) {
    const Statistics stats;
    // The extremes start at the float limits, so the first value replaces both.
    EXPECT_EQ(stats.maximum, -3.4028234663852886e38);
    EXPECT_EQ(stats.minimum, 3.4028234663852886e38);
    EXPECT_EQ(stats.running, 0);
    EXPECT_EQ(stats.count, 0);
    EXPECT_EQ(stats.average, 0.0);
}

TEST(StatisticsTest, OneValueHasNoSpread) {
    const Statistics stats = RunningWith({0.25});
    EXPECT_EQ(stats.lastValue, 0.25);
    EXPECT_EQ(stats.maximum, 0.25);
    EXPECT_EQ(stats.minimum, 0.25);
    EXPECT_EQ(stats.average, 0.25);
    EXPECT_EQ(stats.meanSquare, 0.0625);
    EXPECT_EQ(stats.stdDeviation, 0.0);
    EXPECT_EQ(stats.rmsStability, 0.0);
    EXPECT_EQ(stats.ptpStability, 0.0);
    EXPECT_EQ(stats.count, 1);
    EXPECT_EQ(stats.averageCount, 1);
    EXPECT_EQ(stats.squareCount, 1);
}

// For 1, 2, 3: the mean square is 14/3, the population deviation is sqrt(2/3) = 0.8165, RMS
// stability is 0.8165/2 x 100 = 40.82 % and PTP stability is (3 - 1)/2 x 100 = 100 %. A negative
// average gives the same positive stabilities.
TEST(StatisticsTest, ThreeValuesOfEitherSign) {
    struct Case {
        std::initializer_list<double> values;
        double average, maximum, minimum;
    };
    const Case cases[] = {
        {{1.0, 2.0, 3.0}, 2.0, 3.0, 1.0},
        {{-1.0, -2.0, -3.0}, -2.0, -1.0, -3.0},
        {{3.0, 1.0, 2.0}, 2.0, 3.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.average);
        const Statistics stats = RunningWith(c.values);
        EXPECT_EQ(stats.count, 3);
        EXPECT_EQ(stats.averageCount, 3);
        EXPECT_EQ(stats.squareCount, 3);
        EXPECT_EQ(stats.lastValue, *(c.values.end() - 1));
        EXPECT_EQ(stats.maximum, c.maximum);
        EXPECT_EQ(stats.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(stats.average, c.average);
        EXPECT_DOUBLE_EQ(stats.meanSquare, 14.0 / 3.0);
        EXPECT_NEAR(stats.stdDeviation, 0.816496580928, 1e-12);
        EXPECT_NEAR(stats.rmsStability, 40.8248290464, 1e-9);
        EXPECT_NEAR(stats.ptpStability, 100.0, 1e-12);
    }
}

// With an average of 0, a deviation of 0 gives 0/0 = NaN and a deviation of 1 gives 1/0 =
// infinity.
TEST(StatisticsTest, AnAverageOfZeroLeavesTheStabilitiesUndefined) {
    const Statistics zero = RunningWith({0.0});
    EXPECT_TRUE(std::isnan(zero.rmsStability));
    EXPECT_TRUE(std::isnan(zero.ptpStability));

    const Statistics balanced = RunningWith({-1.0, 1.0});
    EXPECT_EQ(balanced.average, 0.0);
    EXPECT_EQ(balanced.stdDeviation, 1.0);
    EXPECT_TRUE(std::isinf(balanced.rmsStability));
    EXPECT_TRUE(std::isinf(balanced.ptpStability));
}

// NaN fails every comparison, so it moves neither extreme, yet it is still counted.
TEST(StatisticsTest, NotANumberMovesNeitherExtreme) {
    const Statistics stats = RunningWith({2.0, std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(stats.maximum, 2.0);
    EXPECT_EQ(stats.minimum, 2.0);
    EXPECT_EQ(stats.count, 2);
}

TEST(StatisticsTest, AStoppedRunIgnoresValuesAndCanContinue) {
    Statistics idle;
    idle.AddStatistic(5.0);
    // A default Statistics has running 0, so the value leaves every field at its default.
    EXPECT_EQ(idle, Statistics{});

    Statistics stats = RunningWith({1.0, 2.0});
    stats.running = 0;
    const Statistics stopped = stats;
    stats.AddStatistic(100.0);
    EXPECT_EQ(stats, stopped);

    // Restarting without a reset carries the stopped run's values on.
    stats.running = 1;
    stats.AddStatistic(3.0);
    EXPECT_EQ(stats, RunningWith({1.0, 2.0, 3.0}));
}

TEST(StatisticsTest, ResetKeepsPulsesShownAndRunning) {
    Statistics stats = RunningWith({1.0, 2.0, 3.0});
    stats.pulsesShown = 25;
    stats.elapsedShown = 10;
    // The reset clears elapsedShown and all the figures, but keeps pulsesShown and running, so the
    // next value starts a fresh run at once.
    stats.ResetStatistics();

    Statistics expected;
    expected.pulsesShown = 25;
    expected.running = 1;
    EXPECT_EQ(stats, expected);

    stats.AddStatistic(4.0);
    EXPECT_EQ(stats.count, 1);
    EXPECT_EQ(stats.average, 4.0);
    EXPECT_EQ(stats.minimum, 4.0);
}

}  // namespace
}  // namespace corvane
