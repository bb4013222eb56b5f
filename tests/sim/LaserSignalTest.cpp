/*
 * Drives LaserSignal directly and checks its readings against the MeterConfig that shaped them. It
 * covers repeatable seeds, an exact steady level, noise and pulse scatter of the requested size,
 * slow bounded drift, and discrete steps at the requested rate. It also checks that the default
 * config looks like a laser. Every test builds its readings with Readings(), so one signal object
 * is advanced by a fixed interval between readings. Mean() and StandardDeviation() then summarise
 * the run.
 */
#include "sim/LaserSignal.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::sim {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Advances a single signal `count` times by the same `apart` interval, so time-dependent effects
// such as drift and steps accumulate across the vector. `pulses` selects pulse readings over power
// readings on every call.
std::vector<double> Readings(const MeterConfig& config, int count, std::chrono::microseconds apart,
                             bool pulses = false) {
    LaserSignal signal(config);
    std::vector<double> readings;
    for (int i = 0; i < count; ++i) readings.push_back(signal.Next(apart, pulses));
    return readings;
}

double Mean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// Population standard deviation: it divides by n, not n - 1, which makes no practical difference
// at the thousands of samples used here.
double StandardDeviation(const std::vector<double>& values) {
    const double mean = Mean(values);
    double squares = 0.0;
    for (double value : values) squares += (value - mean) * (value - mean);
    return std::sqrt(squares / static_cast<double>(values.size()));
}

TEST(LaserSignal, TheSameSeedGivesTheSameReadings) {
    for (const bool pulses : {false, true}) {
        SCOPED_TRACE(pulses ? "pulses" : "power");
        MeterConfig config;
        config.seed = 7;
        const std::vector<double> first = Readings(config, 3000, 100ms, pulses);
        EXPECT_EQ(Readings(config, 3000, 100ms, pulses), first);
        config.seed = 8;
        // A different seed must change at least one of the 3000 readings.
        EXPECT_NE(Readings(config, 3000, 100ms, pulses), first);
    }
}

TEST(LaserSignal, SteadyGivesExactlyTheLevel) {
    for (const bool pulses : {false, true}) {
        SCOPED_TRACE(pulses ? "pulses" : "power");
        LaserSignal signal(MeterConfig::Steady());
        // A steady config gives back its level bit for bit, so exact comparison is used rather
        // than a tolerance.
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(signal.Next(1s, pulses), 0.0123) << "reading " << i;
        signal.SetLevel(0.5);
        EXPECT_EQ(signal.Next(1s, pulses), 0.5);
    }
}

TEST(LaserSignal, ScattersAroundTheLevelAsMuchAsAsked) {
    struct Row {
        const char* what;
        double noise;
        double pulseScatter;
        bool pulses;
        double spread;  // relative standard deviation expected
    };
    // Independent noise and scatter combine in quadrature. For example, hypot(0.004, 0.03) ≈
    // 0.0303 is the expected relative spread of the third row. The last row expects zero spread
    // because pulse scatter does not touch power readings.
    const Row rows[] = {
        {"noise on power readings", 0.003, 0.0, false, 0.003},
        {"scatter of energy pulses", 0.0, 0.03, true, 0.03},
        {"noise and scatter together", 0.004, 0.03, true, std::hypot(0.004, 0.03)},
        {"power readings of an energy head do not scatter", 0.0, 0.03, false, 0.0},
    };
    constexpr int kCount = 10000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MeterConfig config = MeterConfig::Steady();
        config.level = 2.0;
        config.noise = row.noise;
        config.pulseScatter = row.pulseScatter;
        const std::vector<double> readings = Readings(config, kCount, 1s, row.pulses);
        // The mean may stray by five standard errors. For the 0.03 row that is 2.0 * 5 * 0.03 /
        // 100 = 0.003. With a spread of 0 the tolerance is 0, so the last row requires every
        // reading to average exactly 2.0.
        EXPECT_NEAR(Mean(readings), 2.0, 2.0 * 5 * row.spread / std::sqrt(kCount));
        // The measured spread must match the expected one within 5% of itself. For example, 0.06 ±
        // 0.003 for the pulse-scatter row.
        EXPECT_NEAR(StandardDeviation(readings), 2.0 * row.spread, 2.0 * 0.05 * row.spread);
    }
}

TEST(LaserSignal, DriftsSlowlyAndSmoothlyWithinItsReach) {
    constexpr double kLevel = 0.0123;
    constexpr double kDrift = 0.004;
    for (unsigned seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MeterConfig config = MeterConfig::Steady();
        config.drift = kDrift;
        config.driftPeriod = 5min;
        config.seed = seed;
        // Twenty drift periods, ten readings a second.
        const std::vector<double> readings = Readings(config, 20 * 5 * 60 * 10, 100ms);

        const auto [lowest, highest] = std::minmax_element(readings.begin(), readings.end());
        // Drift stays within ±0.4% of the level for the whole run of 60000 readings.
        EXPECT_GE(*lowest, kLevel * (1 - kDrift));
        EXPECT_LE(*highest, kLevel * (1 + kDrift));
        EXPECT_NEAR(Mean(readings), kLevel, kLevel * kDrift * 0.1);

        double largestChange = 0.0;
        for (std::size_t i = 1; i < readings.size(); ++i) {
            largestChange = std::max(largestChange, std::abs(readings[i] - readings[i - 1]));
        }
        // The bound is 0.0123 * 0.004 * 0.01 ≈ 4.9e-7 per 100 ms reading, a hundredth of the drift
        // reach. A sudden jump would break it while smooth motion would not.
        EXPECT_LE(largestChange, kLevel * kDrift * 0.01) << "no jumps from one reading to the next";

        // Within two drift periods it really moves, over at least half its span.
        const std::vector<double> firstTenMinutes(readings.begin(), readings.begin() + 2 * 5 * 60 * 10);
        const auto [low, high] = std::minmax_element(firstTenMinutes.begin(), firstTenMinutes.end());
        // The full span is 2 * kLevel * kDrift, so requiring kLevel * kDrift is half of it.
        EXPECT_GE(*high - *low, kLevel * kDrift);
    }
}

TEST(LaserSignal, StepsComeAtTheRateAskedAndStayNearTheLevel) {
    struct Row {
        milliseconds stepEvery;
        milliseconds apart;
    };
    constexpr double kLevel = 0.0123;
    constexpr double kStep = 0.005;
    constexpr int kCount = 20000;
    for (const Row& row : {Row{2s, 100ms}, Row{10s, 1s}}) {
        SCOPED_TRACE("a step every " + std::to_string(row.stepEvery.count()) + " ms on average, readings " +
                     std::to_string(row.apart.count()) + " ms apart");
        MeterConfig config = MeterConfig::Steady();
        config.level = kLevel;
        config.stepSize = kStep;
        config.stepEvery = row.stepEvery;
        const std::vector<double> readings = Readings(config, kCount, row.apart);

        int steps = 0;
        double previous = kLevel;
        for (double reading : readings) {
            if (reading != previous) {
                // Every change is exactly one step of kLevel * kStep = 6.15e-5. Two steps never
                // merge into one reading and no fractional moves occur.
                ASSERT_NEAR(std::abs(reading - previous), kLevel * kStep, 1e-12);
                ++steps;
            }
            // The walk is bounded to kMostSteps steps either side of the level.
            ASSERT_LE(std::abs(reading - kLevel), kLevel * kStep * LaserSignal::kMostSteps + 1e-12);
            previous = reading;
        }
        // The expected count is the number of steps that fit into the simulated time. 20000
        // readings 100 ms apart with a step every 2 s gives 1000 steps. 20000 readings 1 s apart
        // with a step every 10 s gives 2000 steps.
        const double expected = kCount * static_cast<double>(row.apart.count()) / row.stepEvery.count();
        EXPECT_NEAR(steps, expected, expected * 0.15);
    }
}

TEST(LaserSignal, ByDefaultLooksLikeALaser) {
    const MeterConfig config;
    // Ten minutes of power readings: a few tenths of a percent around the level.
    const std::vector<double> power = Readings(config, 10 * 60 * 10, config.readingPeriod);
    EXPECT_NEAR(Mean(power), config.level, config.level * 0.02);
    EXPECT_GE(StandardDeviation(power), config.level * 0.001);
    EXPECT_LE(StandardDeviation(power), config.level * 0.01);

    // An hour of pulses: a few percent from one pulse to the next.
    const std::vector<double> pulses = Readings(config, 60 * 60, config.pulsePeriod, true);
    EXPECT_NEAR(Mean(pulses), config.level, config.level * 0.02);
    EXPECT_GE(StandardDeviation(pulses), config.level * 0.01);
    EXPECT_LE(StandardDeviation(pulses), config.level * 0.05);
}

}  // namespace
}  // namespace corvane::sim
