/*
 * Checks the time graph's layout pixel by pixel on a fixed client size. The expectations are
 * worked out by hand from the margins and the five-way grid. Texts and Anchors pull one field out
 * of each label, so a whole label list compares in one expectation.
 */
#include "ui/TimeGraphGeometry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measure/ScaleTable.h"

namespace corvane {
namespace {

// A 500 x 300 client: the plot is (100, 50)-(460, 280), 360 x 230 pixels,
// its grid steps 72 and 46 pixels.
const PlotRect kPlot = PlotRectFor(500, 300);

std::vector<std::string> Texts(const std::vector<GraphLabel>& labels) {
    std::vector<std::string> texts;
    for (const GraphLabel& label : labels) texts.push_back(label.text);
    return texts;
}

std::vector<GraphPixel> Anchors(const std::vector<GraphLabel>& labels) {
    std::vector<GraphPixel> anchors;
    for (const GraphLabel& label : labels) anchors.push_back(label.anchor);
    return anchors;
}

TEST(TimeGraphGeometry, PlotKeepsFixedMarginsWhateverTheSize) {
    // Right is 500 - 40 = 460 and bottom is 300 - 20 = 280.
    EXPECT_EQ(kPlot, (PlotRect{100, 50, 460, 280}));
    // Narrower than the margins: the right edge lies left of the left one.
    EXPECT_EQ(PlotRectFor(120, 60), (PlotRect{100, 50, 80, 40}));
}

TEST(TimeGraphGeometry, GridDividesThePlotInFiveEachWay) {
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {});
    EXPECT_EQ(geometry.frame, kPlot);
    // Vertical lines sit at 100 + k·72, from bottom - 1 = 279 up to just below the top, 51.
    // Horizontal lines sit at 50 + k·46, from 100 to 458, one short of right - 1 = 459.
    const std::vector<GraphSegment> expected = {
        {{172, 279}, {172, 51}}, {{244, 279}, {244, 51}},  {{316, 279}, {316, 51}},  {{388, 279}, {388, 51}},
        {{100, 96}, {458, 96}},  {{100, 142}, {458, 142}}, {{100, 188}, {458, 188}}, {{100, 234}, {458, 234}},
    };
    EXPECT_EQ(geometry.gridLines, expected);
}

TEST(TimeGraphGeometry, PlotNarrowerThanFivePixelsHasItsVerticalGridOnItsLeftEdge) {
    // Right is 144 - 40 = 104, a width of 4, so each step is 4 / 5 = 0 pixels.
    const TimeGraphGeometry geometry = LayOutTimeGraph(PlotRectFor(144, 300), {});
    ASSERT_EQ(geometry.gridLines.size(), 8u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(geometry.gridLines[k].first.x, 100) << k;
    // The first horizontal line runs from 100 to 102, one short of right - 1 = 103.
    EXPECT_EQ(geometry.gridLines[4], (GraphSegment{{100, 96}, {102, 96}}));
}

TEST(TimeGraphGeometry, WithoutPointsOnlyFrameAndGridAreDrawn) {
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {});
    EXPECT_TRUE(geometry.curve.empty());
    EXPECT_TRUE(geometry.timeLabels.empty());
    EXPECT_TRUE(geometry.valueLabels.empty());
}

TEST(TimeGraphGeometry, CurveRunsFromOldestAtTheLeftToNewestOnTheLastColumn) {
    const GraphPoint points[] = {{0.0f, 0.0f}, {1.0f, 0.5f}, {2.0f, 1.0f}};
    // The data holds the points, then valueMax 1, valueMin 0 and the unit. The middle point is
    // half of the 2 s span: x = 100 + 360·0.5 = 280 and y = 279 - 230·0.5 = 164.
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 1.0f, 0.0f, "W"});
    // 0 on the bottom inner line; the top of the range on the line below the frame's top.
    EXPECT_EQ(geometry.curve, (std::vector<GraphPixel>{{100, 279}, {280, 164}, {459, 51}}));
}

TEST(TimeGraphGeometry, TwoPointsTwoHundredMillisecondsApartMakeOneLineAcross) {
    const GraphPoint points[] = {{0.2f, 0.25f}, {0.4f, 0.75f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 1.0f, 0.0f, "W"});
    // The last point lands on x = 100 + 360 = 460, which is clamped to 459. For y, 279 - 57.5
    // truncates to 221 and 279 - 172.5 truncates to 106.
    EXPECT_EQ(geometry.curve, (std::vector<GraphPixel>{{100, 221}, {459, 106}}));
    // The steps are 0.04 s: 0.24, 0.28, 0.32 and 0.36 round to one decimal as 0.2, 0.3, 0.3 and
    // 0.4.
    EXPECT_EQ(Texts(geometry.timeLabels), (std::vector<std::string>{"0.2", "0.2", "0.3", "0.3", "0.4", "0.4"}));
}

TEST(TimeGraphGeometry, ValuesBeyondTheRangeStayInsideTheFrame) {
    // The first point may lie on the frame's top line, the others on the line below it.
    const GraphPoint points[] = {{0.0f, 5.0f}, {1.0f, 5.0f}, {2.0f, -5.0f}, {3.0f, 0.02f}};
    // With a range of 0.01, value 5 lies far above the frame and is clamped. The first point goes
    // to 50, the others to 51, and -5 goes to 279. Times 1, 2 and 3 map to 220, 340, and 460
    // clamped to 459.
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 0.01f, 0.0f, "W"});
    EXPECT_EQ(geometry.curve, (std::vector<GraphPixel>{{100, 50}, {220, 51}, {340, 279}, {459, 51}}));
}

TEST(TimeGraphGeometry, ZeroRangePutsTheCurveOnTheMiddleLine) {
    const GraphPoint points[] = {{0.0f, 0.25f}, {0.2f, 0.25f}, {0.4f, 0.25f}};
    // With max equal to min, every y is top + 230 / 2 = 165.
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 0.25f, 0.25f, "W"});
    EXPECT_EQ(geometry.curve, (std::vector<GraphPixel>{{100, 165}, {280, 165}, {459, 165}}));
    EXPECT_EQ(geometry.valueLabels.front().text, geometry.valueLabels.back().text);
    EXPECT_EQ(geometry.valueLabels.front().text, "250.0 mW");
}

TEST(TimeGraphGeometry, OnePointDrawsNoCurveButAllItsLabels) {
    const GraphPoint points[] = {{0.2f, 0.0123f}};
    // A curve needs two points. The labels still come out, all alike, because the first time
    // equals the last and the max equals the min.
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 0.0123f, 0.0123f, "W"});
    EXPECT_TRUE(geometry.curve.empty());
    EXPECT_EQ(Texts(geometry.timeLabels), std::vector<std::string>(6, "0.2"));
    EXPECT_EQ(Texts(geometry.valueLabels), std::vector<std::string>(6, "12.30 mW"));
}

TEST(TimeGraphGeometry, TimeLabelsHangCentredUnderTheGrid) {
    const GraphPoint points[] = {{10.0f, 0.0f}, {20.0f, 1.0f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 1.0f, 0.0f, "W"});
    // A 10 s span in fifths makes 2 s steps.
    EXPECT_EQ(Texts(geometry.timeLabels), (std::vector<std::string>{"10.0", "12.0", "14.0", "16.0", "18.0", "20.0"}));
    EXPECT_EQ(Anchors(geometry.timeLabels),
              (std::vector<GraphPixel>{{100, 286}, {172, 286}, {244, 286}, {316, 286}, {388, 286}, {460, 286}}));
    // TopCentre moves the label left by half its width: 172 - 31 / 2 = 157, with y unchanged.
    EXPECT_EQ(LabelTopLeft(geometry.timeLabels[1], 31, 14), (GraphPixel{157, 286}));
}

TEST(TimeGraphGeometry, ValueLabelsStandLeftOfTheGridWithPrefixAndUnit) {
    // The fixed 10 m scale: its full scale passes on to the next scale, which has two decimals.
    const float tenMilli = MeasurementScales()[20].FullScale();
    const GraphPoint points[] = {{0.0f, 0.0f}, {1.0f, 0.005f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, tenMilli, 0.0f, "J"});
    EXPECT_EQ(Texts(geometry.valueLabels),
              (std::vector<std::string>{"10.00 mJ", "8.000 mJ", "6.000 mJ", "4.000 mJ", "2.000 mJ", "0.0000 pJ"}));
    // Anchors sit 3 pixels left of the frame at x = 97, at 50 + k·46 and at the bottom, 280.
    EXPECT_EQ(Anchors(geometry.valueLabels),
              (std::vector<GraphPixel>{{97, 50}, {97, 96}, {97, 142}, {97, 188}, {97, 234}, {97, 280}}));
    // RightMiddle puts the right edge on the anchor and centres it: 97 - 40 = 57 and 96 - 13 / 2 =
    // 90.
    EXPECT_EQ(LabelTopLeft(geometry.valueLabels[1], 40, 13), (GraphPixel{57, 90}));
}

}  // namespace
}  // namespace corvane
