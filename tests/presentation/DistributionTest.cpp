#include "presentation/Distribution.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {

void PrintTo(const PlotRect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
}

namespace {

std::vector<std::string> Texts(const std::vector<DistributionText>& labels) {
    std::vector<std::string> texts;
    for (const DistributionText& label : labels) texts.push_back(label.text);
    return texts;
}

// A client area whose plot has an inside of exactly 300 x 200 pixels from (61, 29).
constexpr PlotRect kClient{0, 0, 61 + 300 + 1 + kDistributionRightMargin, 29 + 200 + 1 + kDistributionBottomMargin};

TEST(DistributionTally, LeavesOutWhatIsNotANumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> readings{1.0f, nan, 2.0f, inf, 3.0f, -inf, 4.0f};
    const Distribution d = TallyReadings(readings);
    EXPECT_EQ(d.count, 4);
    EXPECT_DOUBLE_EQ(d.mean, 2.5);
    EXPECT_DOUBLE_EQ(d.sigma, std::sqrt(1.25));  // population, as the statistics give it
    int counted = 0;
    for (const int c : d.counts) counted += c;
    EXPECT_EQ(counted, 4);
    EXPECT_LE(d.low, 1.0);
    EXPECT_GE(d.High(), 4.0);

    EXPECT_TRUE(TallyReadings(std::vector<float>{nan, inf}).counts.empty());
    EXPECT_EQ(TallyReadings(std::vector<float>{}).count, 0);
}

struct EqualCase {
    float value;
    double width;
};

class DistributionEqualReadings : public testing::TestWithParam<EqualCase> {};

TEST_P(DistributionEqualReadings, GiveOneBinCentredOnThem) {
    const std::vector<float> readings(8, GetParam().value);
    const Distribution d = TallyReadings(readings);
    ASSERT_EQ(d.counts, std::vector<int>{8});
    EXPECT_DOUBLE_EQ(d.binWidth, GetParam().width);
    EXPECT_DOUBLE_EQ(d.low + d.binWidth / 2, GetParam().value);
    EXPECT_EQ(d.sigma, 0.0);

    // Drawn in the middle third of the plot.
    const DistributionPicture picture = DrawDistribution(d, kClient, "W");
    ASSERT_EQ(picture.bars.size(), 1u);
    EXPECT_EQ(picture.bars[0], (PlotRect{161, 29, 260, 229}));
    EXPECT_EQ(picture.meanX, 211);
}

INSTANTIATE_TEST_SUITE_P(Values, DistributionEqualReadings,
                         testing::Values(EqualCase{0.25f, 0.0025}, EqualCase{-2.0f, 0.02}, EqualCase{0.0f, 1e-12}));

struct BinRuleCase {
    const char* name;
    std::vector<float> readings;
    std::size_t bins;
};

std::vector<float> SpreadReadings(int count, float top) {
    std::vector<float> readings;
    for (int i = 0; i < count; ++i) readings.push_back(top * std::sqrt(static_cast<float>(i) / count));
    return readings;
}

// Mostly one value with a wide spread around it: the quartiles coincide.
std::vector<float> SpikeInASpread() {
    std::vector<float> readings = SpreadReadings(400, 10.0f);
    readings.insert(readings.end(), 600, 7.0f);
    return readings;
}

// A tight cluster and one far away: the rule alone would ask for thousands.
std::vector<float> ClusterAndOutlier() {
    std::vector<float> readings = SpreadReadings(1000, 0.01f);
    readings.push_back(1000.0f);
    return readings;
}

class DistributionBinRule : public testing::TestWithParam<BinRuleCase> {};

TEST_P(DistributionBinRule, CountsBins) {
    const Distribution d = TallyReadings(GetParam().readings);
    EXPECT_EQ(d.counts.size(), GetParam().bins);
    EXPECT_EQ(d.count, static_cast<int>(GetParam().readings.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, DistributionBinRule,
                         testing::Values(BinRuleCase{"FewReadingsGetTen", {0.0f, 0.13f, 0.37f, 0.71f, 1.0f}, 10},
                                         // Quartiles 0.5 and 0.866 of a range of 1: bins 2 x 0.366 / 1000^(1/3) wide.
                                         BinRuleCase{"FreedmanDiaconis", SpreadReadings(1000, 1.0f), 14},
                                         BinRuleCase{"CoincidingQuartilesTakeTheSquareRoot", SpikeInASpread(), 32},
                                         BinRuleCase{"OutliersHoldAtAHundred", ClusterAndOutlier(), 100}),
                         [](const testing::TestParamInfo<BinRuleCase>& param) { return param.param.name; });

// A meter writes its readings to a last digit: 21 steps of 1 mW, each read
// 50 times. Bins of two steps catch exactly 100 readings each (the last one
// step, 50); bins of a width that is not whole steps would catch two steps
// in one and three in the next.
TEST(DistributionTally, ReadingsInStepsFillWholeStepBins) {
    std::vector<float> readings;
    for (int repeat = 0; repeat < 50; ++repeat) {
        for (int step = 0; step <= 20; ++step) readings.push_back(std::stof("1.0" + std::to_string(10 + step)));
    }
    const Distribution d = TallyReadings(readings);
    ASSERT_EQ(d.counts.size(), 11u);
    EXPECT_NEAR(d.binWidth, 0.002, 1e-6);
    EXPECT_NEAR(d.low, 1.0095, 1e-6);
    for (std::size_t i = 0; i + 1 < d.counts.size(); ++i) EXPECT_EQ(d.counts[i], 100) << "bin " << i;
    EXPECT_EQ(d.counts.back(), 50);
}

TEST(DistributionTally, TallestBinHoldsTheMode) {
    std::vector<float> readings = SpreadReadings(300, 1.0f);
    readings.insert(readings.end(), 40, 0.3f);
    const Distribution d = TallyReadings(readings);
    const int tallest = d.TallestBin();
    EXPECT_LE(d.low + tallest * d.binWidth, 0.3);
    EXPECT_GT(d.low + (tallest + 1) * d.binWidth, 0.3);
    EXPECT_EQ(Distribution{}.TallestBin(), -1);
}

TEST(DistributionPicture, BarsStandInTheFrameScaledToARoundCount) {
    Distribution d;
    d.counts = {1, 0, 4, 3};
    d.low = 0.0;
    d.binWidth = 1.0;
    d.count = 8;
    d.mean = 2.0;
    d.sigma = 0.75;
    const DistributionPicture picture = DrawDistribution(d, kClient, "W");
    EXPECT_EQ(picture.plot, (PlotRect{60, 28, 362, 230}));
    // The counts run to 4 in steps of 1: a bin of 1 is a quarter of the height.
    EXPECT_EQ(picture.bars, (std::vector<PlotRect>{{61, 179, 135, 229}, {211, 29, 285, 229}, {286, 79, 360, 229}}));
    EXPECT_EQ(picture.meanX, 211);
    EXPECT_EQ(picture.lowSigmaX, 155);
    EXPECT_EQ(picture.highSigmaX, 267);
    EXPECT_EQ(Texts(picture.countLabels), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(picture.countLabels.front().y, 229);
    EXPECT_EQ(picture.countLabels.back().y, 29);
}

TEST(DistributionPicture, ComparisonFindsWhatMoved) {
    Distribution d;
    d.counts = {1, 0, 4, 3};
    d.binWidth = 1.0;
    d.count = 8;
    d.mean = 2.0;
    d.sigma = 0.75;
    const DistributionPicture shown = DrawDistribution(d, kClient, "W");
    EXPECT_TRUE(CompareDistributionPictures(shown, shown).None());

    // The bars and lines of the test above. One more reading in the last bin:
    // it stands 4 of 4 high; the mean moves to 19 / 9 = 2.111, at 61 + 300 *
    // 2.111 / 4 = 219.3 -> 219, the sigma lines (0.75 either side) to 163.1 -> 163
    // and 275.6 -> 276. The count labels still run 0 to 4.
    d.counts = {1, 0, 4, 4};
    d.count = 9;
    d.mean = 19.0 / 9.0;
    const DistributionPicture next = DrawDistribution(d, kClient, "W");
    const DistributionChange change = CompareDistributionPictures(shown, next);
    EXPECT_FALSE(change.whole);
    // The last bar as it was and as it is, then each line's column (rows 29 to
    // 228 inside the frame) as it was and as it is.
    EXPECT_EQ(change.areas, (std::vector<PlotRect>{{286, 79, 360, 229},
                                                   {286, 29, 360, 229},
                                                   {211, 29, 212, 229},
                                                   {219, 29, 220, 229},
                                                   {155, 29, 156, 229},
                                                   {163, 29, 164, 229},
                                                   {267, 29, 268, 229},
                                                   {276, 29, 277, 229}}));
    EXPECT_FALSE(change.countLabels);
    EXPECT_FALSE(change.valueLabels);
    EXPECT_TRUE(change.summary);

    // The first bar taller too: nine areas, more than kMostDistributionAreas,
    // make one from the first bar's left (61) and the top (29) to the last
    // bar's right (360) and the bottom (229).
    d.counts = {2, 0, 4, 4};
    EXPECT_EQ(CompareDistributionPictures(shown, DrawDistribution(d, kClient, "W")).areas,
              (std::vector<PlotRect>{{61, 29, 360, 229}}));

    EXPECT_TRUE(CompareDistributionPictures(shown, DrawDistribution(d, PlotRect{0, 0, 500, 300}, "W")).whole);
}

TEST(DistributionPicture, TallBinsGetCountLabelsInRoundSteps) {
    Distribution d;
    d.counts = {37, 12};
    d.binWidth = 1.0;
    d.count = 49;
    const DistributionPicture picture = DrawDistribution(d, kClient, "W");
    EXPECT_EQ(Texts(picture.countLabels), (std::vector<std::string>{"0", "10", "20", "30", "40"}));
    EXPECT_EQ(picture.bars[0].top, 229 - 185);  // 37 of 40
}

// Nine readings of 0, one of 10 and one of 10.3: mean 1.85, sigma 3.92;
// mean - sigma lies left of every bin.
TEST(DistributionPicture, SigmaLinesOutsideThePlotAreLeftOut) {
    std::vector<float> readings(9, 0.0f);
    readings.push_back(10.0f);
    readings.push_back(10.3f);
    const DistributionPicture picture = DrawDistribution(TallyReadings(readings), kClient, "W");
    EXPECT_TRUE(picture.meanX.has_value());
    EXPECT_FALSE(picture.lowSigmaX.has_value());
    EXPECT_TRUE(picture.highSigmaX.has_value());
}

TEST(DistributionPicture, NothingButTheSummaryWithoutReadingsOrRoom) {
    const DistributionPicture empty = DrawDistribution(Distribution{}, kClient, "W");
    EXPECT_TRUE(empty.bars.empty() && empty.valueLabels.empty() && empty.countLabels.empty());
    EXPECT_FALSE(empty.meanX.has_value());
    EXPECT_EQ(empty.summary.text, "No readings");

    const std::vector<float> readings{1.0f, 2.0f};
    const DistributionPicture tiny = DrawDistribution(TallyReadings(readings), PlotRect{0, 0, 70, 40}, "W");
    EXPECT_TRUE(tiny.bars.empty());
}

struct LabelCase {
    const char* unit;
    std::vector<std::string> texts;
};

class DistributionValueLabels : public testing::TestWithParam<LabelCase> {};

// 12 to 22 mW: the labels take the scale of each value, one decimal more
// than a reading shows, and the unit of the meter's mode.
TEST_P(DistributionValueLabels, WriteValuesOnTheirScale) {
    Distribution d;
    d.counts = std::vector<int>(10, 1);
    d.low = 0.012;
    d.binWidth = 0.001;
    d.count = 10;
    const DistributionPicture picture = DrawDistribution(d, kClient, GetParam().unit);
    EXPECT_EQ(Texts(picture.valueLabels), GetParam().texts);
    EXPECT_EQ(picture.valueLabels.front().x, 61);
    EXPECT_EQ(picture.valueLabels.back().x, 361);
    EXPECT_EQ(picture.valueLabels.front().y, 230 + 4);
}

INSTANTIATE_TEST_SUITE_P(Units, DistributionValueLabels,
                         testing::Values(LabelCase{"W", {"12.00 mW", "14.50 mW", "17.00 mW", "19.50 mW", "22.00 mW"}},
                                         LabelCase{"J", {"12.00 mJ", "14.50 mJ", "17.00 mJ", "19.50 mJ", "22.00 mJ"}}));

TEST(DistributionPicture, ValueLabelsThatReadAlikeAreWrittenOnce) {
    Distribution d;
    d.counts = {1, 2, 1};
    d.low = 1.0;
    d.binWidth = 1e-5;
    d.count = 4;
    EXPECT_EQ(Texts(DrawDistribution(d, kClient, "W").valueLabels), (std::vector<std::string>{"1.000 W"}));
}

TEST(DistributionText, SummaryGivesCountMeanAndSigma) {
    const std::vector<float> readings{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(DistributionSummary(TallyReadings(readings), "W"), "4 readings   mean 2.500 W   sigma 1.118 W (44.72 %)");
    const std::vector<float> micro{2e-6f};
    EXPECT_EQ(DistributionSummary(TallyReadings(micro), "J"),
              "1 reading   mean 2.0000 \xB5J   sigma 0.0000 pJ (0.0000 %)");
    const std::vector<float> zero{0.0f};
    EXPECT_EQ(DistributionSummary(TallyReadings(zero), "W"), "1 reading   mean 0.0000 pW   sigma 0.0000 pW");
}

}  // namespace
}  // namespace corvane
