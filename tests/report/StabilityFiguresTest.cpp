/*
 * Tests the report's statistics on small hand-worked runs and on seeded noise: the figures of a
 * span, the drift, the choice of time axis, the overlapping Allan deviation, the histogram bins,
 * the per-block figures and the thinning of a run for a plot. Each run is built as a ReadingRun
 * with or without time stamps. ChooseTimeAxis is called first, and its TimeAxis is then passed to
 * ComputeDrift, ComputeStabilityFigures and DecimateForPlot, so the same readings give slopes and
 * places per second or per reading, depending on the axis. ComputeSpanFigures,
 * OverlappingAllanDeviation and MakeHistogram take plain values.
 */
#include "report/StabilityFigures.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "report/PlotDecimation.h"

namespace corvane {
namespace {

// Leaves stamped and seconds at their defaults, so ChooseTimeAxis has to fall back to an interval
// or to the reading number.
ReadingRun Unstamped(std::vector<double> values) {
    ReadingRun run;
    run.values = std::move(values);
    return run;
}

// Sets the flag as well as the stamps; seconds must run parallel to values, one stamp per reading.
ReadingRun Stamped(std::vector<double> seconds, std::vector<double> values) {
    ReadingRun run;
    run.stamped = true;
    run.seconds = std::move(seconds);
    run.values = std::move(values);
    return run;
}

// The seed is fixed and restarted on every call, so each test sees the same noise and its
// tolerances hold on every run; two calls with the same arguments return equal vectors.
std::vector<double> WhiteNoise(std::size_t count, double mean, double sigma) {
    std::mt19937_64 random(20261215);
    std::normal_distribution<double> noise(mean, sigma);
    std::vector<double> values(count);
    for (double& value : values) value = noise(random);
    return values;
}

TEST(SpanFiguresTest, FiguresOfAFewReadingsWorkedByHand) {
    const std::vector<double> values = {1, 2, 3, 4};
    // The duration is the end less the start, 40 - 10 = 30.
    const SpanFigures f = ComputeSpanFigures(values, 10, 40);
    EXPECT_EQ(f.count, 4u);
    EXPECT_DOUBLE_EQ(f.start, 10);
    EXPECT_DOUBLE_EQ(f.duration, 30);
    EXPECT_DOUBLE_EQ(f.mean, 2.5);
    EXPECT_DOUBLE_EQ(f.minimum, 1);
    EXPECT_DOUBLE_EQ(f.maximum, 4);
    // Deviations -1.5, -0.5, 0.5, 1.5: squares 5 over n = 4.
    EXPECT_DOUBLE_EQ(f.standardDeviation, std::sqrt(1.25));
    // The RMS stability is the standard deviation over the mean in percent: 1.118 / 2.5 x 100,
    // about 44.7 %.
    EXPECT_DOUBLE_EQ(*f.rmsStabilityPercent, std::sqrt(1.25) / 2.5 * 100);
    // Peak to peak is (maximum - minimum) / mean: (4 - 1) / 2.5 x 100 = 120 %.
    EXPECT_DOUBLE_EQ(*f.ptpStabilityPercent, 3 / 2.5 * 100);
    // Twice the RMS figure, about 89.4 %.
    EXPECT_DOUBLE_EQ(*f.twoSigmaPercent, 2 * std::sqrt(1.25) / 2.5 * 100);
}

TEST(SpanFiguresTest, RelativeFiguresOfAMeanOfZeroAreAbsent) {
    const std::vector<double> values = {-1, 1};
    // The mean is 0, so every ratio to it would divide by zero; the absolute figures stay, and
    // here sigma is 1 because both deviations are 1.
    const SpanFigures f = ComputeSpanFigures(values, 0, 1);
    EXPECT_DOUBLE_EQ(f.standardDeviation, 1);
    EXPECT_FALSE(f.rmsStabilityPercent.has_value());
    EXPECT_FALSE(f.ptpStabilityPercent.has_value());
    EXPECT_FALSE(f.twoSigmaPercent.has_value());
}

// 1.000000001 +- 1e-9: the sum of squares is 1e5 with its deviations in the
// 18th digit, beyond a double; two passes keep them.
TEST(SpanFiguresTest, TwoPassesKeepTheDigitsOfAVeryStableSignal) {
    std::vector<double> values(100000);
    // Alternates above and below 1.000000001 by 1e-9, so the mean is that value and the deviation
    // is exactly 1e-9.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1.000000001 + (i % 2 == 0 ? 1e-9 : -1e-9);
    const SpanFigures f = ComputeSpanFigures(values, 0, 1);
    // The bound is relative, a ten-thousandth of the expected value.
    EXPECT_NEAR(f.standardDeviation, 1e-9, 1e-9 * 1e-4);
    EXPECT_NEAR(*f.rmsStabilityPercent, 1e-7, 1e-7 * 1e-4);

    // The same from one pass of sums, as a running statistic would do it, is far off.
    double sum = 0;
    double squares = 0;
    for (const double value : values) {
        sum += value;
        squares += value * value;
    }
    const double n = static_cast<double>(values.size());
    // fabs keeps sqrt off the small negative that cancellation can leave.
    const double onePass = std::sqrt(std::fabs(squares / n - (sum / n) * (sum / n)));
    // The one-pass result misses by more than half of the true 1e-9.
    EXPECT_GT(std::fabs(onePass - 1e-9), 0.5e-9);
}

TEST(DriftTest, TheSlopeOfAStraightLine) {
    // 2 W rising by 0.5 W an hour, a reading every 10 s for three hours.
    std::vector<double> seconds;
    std::vector<double> values;
    // Steps of 10 add exactly in a double, so the run has 1081 readings from 0 to 10800 s.
    for (double t = 0; t <= 3 * 3600; t += 10) {
        seconds.push_back(t);
        values.push_back(2 + 0.5 * t / 3600);
    }
    const ReadingRun run = Stamped(seconds, values);
    const std::optional<Drift> drift = ComputeDrift(run, ChooseTimeAxis(run, std::nullopt));
    ASSERT_TRUE(drift.has_value());
    // On a seconds axis the slope comes out per hour: 0.5 W over each 3600 s gives 0.5. The rise
    // over the test is the slope times 3 h, 1.5 W, and the mean of a line from 2 to 3.5 W is 2.75
    // W, so it is about 54.5 %.
    EXPECT_NEAR(drift->slope, 0.5, 1e-12);
    // 1.5 W over the test, around a mean of 2.75 W.
    EXPECT_NEAR(*drift->percentOverTest, 1.5 / 2.75 * 100, 1e-9);

    // Without time stamps the slope is per reading, or per hour from --interval.
    const ReadingRun unstamped = Unstamped(values);
    // Per reading: 0.5 W an hour x 10 s / 3600 s, about 1.39e-3 W a reading.
    EXPECT_NEAR(ComputeDrift(unstamped, ChooseTimeAxis(unstamped, std::nullopt))->slope, 0.5 * 10 / 3600, 1e-15);
    EXPECT_NEAR(ComputeDrift(unstamped, ChooseTimeAxis(unstamped, 10.0))->slope, 0.5, 1e-12);
}

TEST(DriftTest, NoDriftWithoutTwoPlacesInTime) {
    const ReadingRun one = Unstamped({1.0});
    // A single reading, or readings that all share one stamp, span no time, so no slope exists.
    EXPECT_FALSE(ComputeDrift(one, ChooseTimeAxis(one, std::nullopt)).has_value());
    const ReadingRun sameStamp = Stamped({5, 5, 5}, {1, 2, 3});
    EXPECT_FALSE(ComputeDrift(sameStamp, ChooseTimeAxis(sameStamp, std::nullopt)).has_value());
}

TEST(TimeAxisTest, TakesStampsThenTheIntervalThenTheReadingNumber) {
    // Intervals 0.1, 0.1, 7.3 (a gap), 0.1: the median is 0.1.
    const ReadingRun stamped = Stamped({0.1, 0.2, 0.3, 7.6, 7.7}, {1, 1, 1, 1, 1});
    // The stamps win over the given 5 s. tau0 is the median interval, 0.1, not the mean 7.5 / 4 =
    // 1.875, which the gap would inflate.
    const TimeAxis stamps = ChooseTimeAxis(stamped, 5.0);
    EXPECT_EQ(stamps.kind, TimeAxis::Kind::TimeStamps);
    EXPECT_NEAR(stamps.tau0, 0.1, 1e-12);
    // At returns the stamp itself, not its offset from the first.
    EXPECT_DOUBLE_EQ(stamps.At(stamped, 3), 7.6);

    const ReadingRun plain = Unstamped({1, 1, 1});
    const TimeAxis interval = ChooseTimeAxis(plain, 0.5);
    EXPECT_EQ(interval.kind, TimeAxis::Kind::Interval);
    EXPECT_DOUBLE_EQ(interval.tau0, 0.5);
    // With an interval, At gives the index times tau0 from zero: 2 x 0.5 = 1.0.
    EXPECT_DOUBLE_EQ(interval.At(plain, 2), 1.0);

    const TimeAxis number = ChooseTimeAxis(plain, std::nullopt);
    EXPECT_EQ(number.kind, TimeAxis::Kind::ReadingNumber);
    EXPECT_DOUBLE_EQ(number.tau0, 1);
    // The reading number counts from one, so index 2 is reading 3, one unit apart.
    EXPECT_DOUBLE_EQ(number.At(plain, 2), 3);
    // An interval of zero is ignored like an absent one.
    EXPECT_EQ(ChooseTimeAxis(plain, 0.0).kind, TimeAxis::Kind::ReadingNumber);
}

// White noise averages down as 1/sqrt(tau); sigma(tau0) is the noise's sigma.
TEST(AllanDeviationTest, WhiteNoiseFallsAsTheRootOfTau) {
    // 65536 readings 0.1 s apart, with no practical limit on tau.
    const std::vector<double> values = WhiteNoise(1 << 16, 1.0, 0.01);
    const std::vector<AllanPoint> points = OverlappingAllanDeviation(values, 0.1, 1e9);
    ASSERT_GE(points.size(), 10u);
    // At factor 1 the Allan deviation of white noise equals its sigma, here within 3 %.
    EXPECT_NEAR(points[0].deviation, 0.01, 0.01 * 0.03);
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // Factors double each step, so tau is tau0 x 2^k.
        EXPECT_NEAR(points[k].tau, 0.1 * std::pow(2.0, static_cast<double>(k)), 1e-12);
        const double expected = 0.01 / std::sqrt(static_cast<double>(points[k].factor));
        // The tolerance widens to 10 % because longer averages leave fewer independent
        // differences.
        EXPECT_NEAR(points[k].deviation, expected, expected * 0.1);
    }
}

// A drift of a per reading: every difference of m-averages is a m, so
// sigma(m) = a m / sqrt(2), exactly proportional to tau.
TEST(AllanDeviationTest, ALinearDriftGrowsInProportionToTau) {
    std::vector<double> values(1000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 5.0 + 1e-3 * static_cast<double>(i);
    const std::vector<AllanPoint> points = OverlappingAllanDeviation(values, 1, 1e9);
    ASSERT_EQ(points.size(), 9u);  // factors 1 ... 256, up to a third of the readings
    for (const AllanPoint& point : points) {
        SCOPED_TRACE(point.factor);
        EXPECT_NEAR(point.deviation, 1e-3 * static_cast<double>(point.factor) / std::sqrt(2.0), 1e-12);
        // Overlapping terms number N - 2m + 1: at m = 256 that is 1000 - 512 + 1 = 489.
        EXPECT_EQ(point.terms, values.size() - 2 * point.factor + 1);
    }
}

TEST(AllanDeviationTest, TauStopsAtTheLongestAskedAndNeedsFourReadings) {
    const std::vector<double> values(100, 1.0);
    const std::vector<AllanPoint> points = OverlappingAllanDeviation(values, 0.5, 6.0);
    ASSERT_EQ(points.size(), 4u);  // 0.5, 1, 2, 4 s; 8 s is beyond 6 s
    EXPECT_DOUBLE_EQ(points.back().tau, 4.0);
    // Constant readings have no difference between averages, so the deviation is exactly zero.
    EXPECT_EQ(points.back().deviation, 0.0);
    // Fewer than four readings give no point at all; four give only factor 1, since factor 2
    // exceeds a third of them.
    EXPECT_TRUE(OverlappingAllanDeviation(std::vector<double>{1, 2, 3}, 1, 1e9).empty());
    EXPECT_EQ(OverlappingAllanDeviation(std::vector<double>{1, 2, 3, 4}, 1, 1e9).size(), 1u);
}

// The bin width is 2 x IQR / cbrt(n), and the count is clamped to 10 to 100; readings that are all
// equal get a single bin. Both the wide normal tails and a zero IQR push the count past the cap of
// 100.
TEST(HistogramTest, BinsFollowFreedmanAndDiaconisWithinTenToAHundred) {
    std::vector<double> uniform(1000);
    for (std::size_t i = 0; i < uniform.size(); ++i) uniform[i] = static_cast<double>(i) / 1000;
    struct Case {
        const char* name;
        std::vector<double> values;
        std::size_t bins;
    } cases[] = {
        // IQR 0.5, width 2 x 0.5 / cbrt(1000) = 0.1 over a range of 0.999.
        {"uniform", uniform, 10},
        {"wide tails", WhiteNoise(100000, 0, 1), 100},
        {"few distinct", {1, 1, 1, 1, 2}, 100},  // no spread within the quartiles
        {"all equal", {3, 3, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Histogram histogram = MakeHistogram(c.values);
        EXPECT_EQ(histogram.counts.size(), c.bins);
        // Every reading lands in some bin, the maximum included.
        EXPECT_EQ(std::accumulate(histogram.counts.begin(), histogram.counts.end(), std::size_t{0}), c.values.size());
        // The edges are the data's own extremes, not rounded.
        EXPECT_DOUBLE_EQ(histogram.low, *std::min_element(c.values.begin(), c.values.end()));
        EXPECT_DOUBLE_EQ(histogram.high, *std::max_element(c.values.begin(), c.values.end()));
    }
    const Histogram uniformBins = MakeHistogram(uniform);
    // Ten equal bins over 0 to 0.999 get 100 readings each.
    for (const std::size_t count : uniformBins.counts) EXPECT_EQ(count, 100u);
}

TEST(StabilityFiguresTest, FiguresPerHourOfTheRecording) {
    // Three hours, a reading a minute from 30 s on, reading the hour it falls in.
    std::vector<double> seconds;
    std::vector<double> values;
    // Readings at 30, 90, ... 10770 s: 60 in each hour, reading 1, 2 or 3.
    for (double t = 30; t < 3 * 3600; t += 60) {
        seconds.push_back(t);
        values.push_back(1 + std::floor(t / 3600));
    }
    const ReadingRun run = Stamped(seconds, values);
    const StabilityFigures figures = ComputeStabilityFigures(run, ChooseTimeAxis(run, std::nullopt));
    // A three-hour stamped run is cut into hours.
    EXPECT_DOUBLE_EQ(figures.blockLength, 3600);
    ASSERT_EQ(figures.blocks.size(), 3u);
    for (std::size_t hour = 0; hour < 3; ++hour) {
        SCOPED_TRACE(hour);
        const BlockFigures& block = figures.blocks[hour];
        EXPECT_EQ(block.index, hour);
        EXPECT_EQ(block.figures.count, 60u);
        EXPECT_DOUBLE_EQ(block.figures.mean, 1.0 + static_cast<double>(hour));
        // A block starts at the stamp of its first reading.
        EXPECT_DOUBLE_EQ(block.figures.start, 30.0 + 3600.0 * static_cast<double>(hour));
        EXPECT_EQ(block.figures.standardDeviation, 0.0);
    }
    EXPECT_DOUBLE_EQ(figures.overall.mean, 2);
    // The duration runs from the first stamp to the last, 10770 - 30 = 10740 s.
    EXPECT_DOUBLE_EQ(figures.overall.duration, 3 * 3600 - 60);
    // The Allan taus stop at a third of the run's duration.
    EXPECT_LE(figures.allan.back().tau, figures.overall.duration / 3);
}

TEST(StabilityFiguresTest, BlocksOfReadingsWithoutATimeAxis) {
    struct Case {
        std::size_t readings;
        double length;
        std::size_t blocks;
    } cases[] = {{50, 1000, 1}, {5000, 1000, 5}, {150000, 2000, 75}, {250000, 5000, 50}, {1000001, 20000, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readings);
        const ReadingRun run = Unstamped(std::vector<double>(c.readings, 1.0));
        const StabilityFigures figures = ComputeStabilityFigures(run, ChooseTimeAxis(run, std::nullopt));
        EXPECT_DOUBLE_EQ(figures.blockLength, c.length);
        ASSERT_EQ(figures.blocks.size(), c.blocks);
        // The first block is full unless the run is shorter than one block.
        EXPECT_EQ(figures.blocks[0].figures.count,
                  std::min<std::size_t>(c.readings, static_cast<std::size_t>(c.length)));
    }
}

// Readings one second apart, with an 11000 s jump after reading 50000, and one spike of 5.0 at
// reading 77777.
TEST(PlotDecimationTest, KeepsSpikesAndGapsWithinTwoPointsAColumn) {
    std::vector<double> seconds;
    std::vector<double> values;
    for (std::size_t i = 0; i < 100000; ++i) {
        // A gap of a tenth of the recording in the middle, and one spike.
        seconds.push_back(static_cast<double>(i) + (i >= 50000 ? 11000.0 : 0.0));
        values.push_back(i == 77777 ? 5.0 : 1.0 + 1e-3 * static_cast<double>(i % 7));
    }
    const ReadingRun run = Stamped(seconds, values);
    // The 800 is a column count; at most two points a column gives the bound of 1600 below.
    const std::vector<PlotPoint> points = DecimateForPlot(run, ChooseTimeAxis(run, std::nullopt), 800);
    EXPECT_LE(points.size(), 1600u);
    // The spike must survive the thinning.
    EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](const PlotPoint& p) { return p.value == 5.0; }));
    // One line starts at the first point and another after the gap, so there are two.
    EXPECT_EQ(std::count_if(points.begin(), points.end(), [](const PlotPoint& p) { return p.startsLine; }), 2);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const PlotPoint& a, const PlotPoint& b) { return a.place < b.place; }));

    const ReadingRun few = Unstamped({1, 2, 3});
    // A run with fewer readings than columns comes back whole.
    EXPECT_EQ(DecimateForPlot(few, ChooseTimeAxis(few, std::nullopt), 800).size(), 3u);
}

}  // namespace
}  // namespace corvane
