#include "presentation/TimeGraphGeometry.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measure/ScaleTable.h"

namespace corvane {

void PrintTo(const GraphRun& run, std::ostream* out) {
    *out << "x " << run.x << ": " << run.top << " to " << run.bottom;
}
void PrintTo(const PlotRect& r, std::ostream* out);  // in DistributionTest.cpp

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
    EXPECT_EQ(kPlot, (PlotRect{100, 50, 460, 280}));
    // Narrower than the margins: the right edge lies left of the left one.
    EXPECT_EQ(PlotRectFor(120, 60), (PlotRect{100, 50, 80, 40}));
}

TEST(TimeGraphGeometry, GridDividesThePlotInFiveEachWay) {
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {});
    EXPECT_EQ(geometry.frame, kPlot);
    const std::vector<GraphSegment> expected = {
        {{172, 279}, {172, 51}}, {{244, 279}, {244, 51}},  {{316, 279}, {316, 51}},  {{388, 279}, {388, 51}},
        {{100, 96}, {458, 96}},  {{100, 142}, {458, 142}}, {{100, 188}, {458, 188}}, {{100, 234}, {458, 234}},
    };
    EXPECT_EQ(geometry.gridLines, expected);
}

TEST(TimeGraphGeometry, PlotNarrowerThanFivePixelsHasItsVerticalGridOnItsLeftEdge) {
    const TimeGraphGeometry geometry = LayOutTimeGraph(PlotRectFor(144, 300), {});
    ASSERT_EQ(geometry.gridLines.size(), 8u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(geometry.gridLines[k].first.x, 100) << k;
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
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 1.0f, 0.0f, "W"});
    // 0 on the bottom inner line; the top of the range on the line below the frame's top.
    EXPECT_EQ(geometry.curve, (std::vector<GraphPixel>{{100, 279}, {280, 164}, {459, 51}}));
}

TEST(TimeGraphGeometry, TwoPointsTwoHundredMillisecondsApartMakeOneLineAcross) {
    const GraphPoint points[] = {{0.2f, 0.25f}, {0.4f, 0.75f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 1.0f, 0.0f, "W"});
    EXPECT_EQ(geometry.curve, (std::vector<GraphPixel>{{100, 221}, {459, 106}}));
    EXPECT_EQ(Texts(geometry.timeLabels), (std::vector<std::string>{"0.2", "0.2", "0.3", "0.3", "0.4", "0.4"}));
}

TEST(TimeGraphGeometry, ValuesBeyondTheRangeStayInsideTheFrame) {
    // The first point may lie on the frame's top line, the others on the line below it.
    const GraphPoint points[] = {{0.0f, 5.0f}, {1.0f, 5.0f}, {2.0f, -5.0f}, {3.0f, 0.02f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 0.01f, 0.0f, "W"});
    EXPECT_EQ(geometry.curve, (std::vector<GraphPixel>{{100, 50}, {220, 51}, {340, 279}, {459, 51}}));
}

TEST(TimeGraphGeometry, ZeroRangePutsTheCurveOnTheMiddleLine) {
    const GraphPoint points[] = {{0.0f, 0.25f}, {0.2f, 0.25f}, {0.4f, 0.25f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 0.25f, 0.25f, "W"});
    EXPECT_EQ(geometry.curve, (std::vector<GraphPixel>{{100, 165}, {280, 165}, {459, 165}}));
    EXPECT_EQ(geometry.valueLabels.front().text, geometry.valueLabels.back().text);
    EXPECT_EQ(geometry.valueLabels.front().text, "250.0 mW");
}

TEST(TimeGraphGeometry, OnePointDrawsNoCurveButAllItsLabels) {
    const GraphPoint points[] = {{0.2f, 0.0123f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 0.0123f, 0.0123f, "W"});
    EXPECT_TRUE(geometry.curve.empty());
    EXPECT_EQ(Texts(geometry.timeLabels), std::vector<std::string>(6, "0.2"));
    EXPECT_EQ(Texts(geometry.valueLabels), std::vector<std::string>(6, "12.30 mW"));
}

TEST(TimeGraphGeometry, TimeLabelsHangCentredUnderTheGrid) {
    const GraphPoint points[] = {{10.0f, 0.0f}, {20.0f, 1.0f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 1.0f, 0.0f, "W"});
    EXPECT_EQ(Texts(geometry.timeLabels), (std::vector<std::string>{"10.0", "12.0", "14.0", "16.0", "18.0", "20.0"}));
    EXPECT_EQ(Anchors(geometry.timeLabels),
              (std::vector<GraphPixel>{{100, 286}, {172, 286}, {244, 286}, {316, 286}, {388, 286}, {460, 286}}));
    EXPECT_EQ(LabelTopLeft(geometry.timeLabels[1], 31, 14), (GraphPixel{157, 286}));
}

TEST(TimeGraphGeometry, ValueLabelsStandLeftOfTheGridWithPrefixAndUnit) {
    // The fixed 10 m scale: its full scale passes on to the next scale, which has two decimals.
    const float tenMilli = MeasurementScales()[20].FullScale();
    const GraphPoint points[] = {{0.0f, 0.0f}, {1.0f, 0.005f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, tenMilli, 0.0f, "J"});
    EXPECT_EQ(Texts(geometry.valueLabels),
              (std::vector<std::string>{"10.00 mJ", "8.000 mJ", "6.000 mJ", "4.000 mJ", "2.000 mJ", "0.0000 pJ"}));
    EXPECT_EQ(Anchors(geometry.valueLabels),
              (std::vector<GraphPixel>{{97, 50}, {97, 96}, {97, 142}, {97, 188}, {97, 234}, {97, 280}}));
    EXPECT_EQ(LabelTopLeft(geometry.valueLabels[1], 40, 13), (GraphPixel{57, 90}));
}

TEST(TimeGraphGeometry, CurveIsOneRunPerColumnJoinedHalfWay) {
    struct Case {
        const char* what;
        std::vector<GraphPixel> points;
        std::vector<GraphRun> runs;
    } const cases[] = {
        {"nothing", {}, {}},
        {"one point", {{3, 4}}, {{3, 4, 4}}},
        {"points of one column: lowest to highest", {{5, 10}, {5, 14}, {5, 12}}, {{5, 10, 14}}},
        // Columns 1 to 3 lie on the line: 2 * x / 4 rounded, halves up: 0.5 -> 1, 1.0, 1.5 -> 2.
        {"gentle slope", {{0, 0}, {4, 2}}, {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 2, 2}, {4, 2, 2}}},
        // -2 * x / 4 rounded, halves away from zero: -0.5 -> -1, -1.0, -1.5 -> -2.
        {"gentle fall", {{0, 4}, {4, 2}}, {{0, 4, 4}, {1, 3, 3}, {2, 3, 3}, {3, 2, 2}, {4, 2, 2}}},
        // Rows 1 to 8 lie between: four to the left, four to the right.
        {"steep step down", {{10, 0}, {11, 9}}, {{10, 0, 4}, {11, 5, 9}}},
        // Rows 1 to 3 between: the smaller half (1) to the left, 2 to the right.
        {"odd step", {{10, 0}, {11, 4}}, {{10, 0, 1}, {11, 2, 4}}},
        // Rows 7 to 1 between, going up: 3 next to the left column, 4 next to the right.
        {"steep step up", {{0, 8}, {1, 0}}, {{0, 5, 8}, {1, 0, 4}}},
        // Left column leaves at 1 (its points 5 and 1), right one enters at 9:
        // rows 2 to 8 between, 2 to 4 for the left (inside its points), 5 to 8 right.
        {"columns of several points", {{0, 5}, {0, 1}, {1, 9}, {1, 6}}, {{0, 1, 5}, {1, 5, 9}}},
        // Column 1 on the line at 10 * 1 / 2 = 5; rows 1 to 4 and 6 to 9 shared out 2 and 2.
        {"steep across a gap", {{0, 0}, {2, 10}}, {{0, 0, 2}, {1, 3, 7}, {2, 8, 10}}},
    };
    for (const Case& c : cases) EXPECT_EQ(CurveRuns(c.points), c.runs) << c.what;
}

TEST(TimeGraphGeometry, LaidOutCurveIsDrawnByItsRuns) {
    const GraphPoint points[] = {{0.0f, 0.0f}, {1.0f, 0.5f}, {2.0f, 1.0f}};
    const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {points, 1.0f, 0.0f, "W"});
    ASSERT_EQ(geometry.curveRuns.size(), 360u);  // columns 100 to 459
    EXPECT_EQ(geometry.curveRuns.front(), (GraphRun{100, 279, 279}));
    // Column 279 lies on the line at 279 - 115 * 179 / 180 = 164.6 -> 165, one row
    // from the point at (280, 164): no rows to share out.
    EXPECT_EQ(geometry.curveRuns[179], (GraphRun{279, 165, 165}));
    EXPECT_EQ(geometry.curveRuns[180], (GraphRun{280, 164, 164}));
    EXPECT_EQ(geometry.curveRuns.back(), (GraphRun{459, 51, 51}));
}

// The curve, its points and its runs, stays within the frame's outline:
// nothing of it is drawn below, above or beside the frame.
TEST(TimeGraphGeometry, CurveStaysInsideTheFrame) {
    struct Case {
        const char* what;
        std::vector<GraphPoint> points;
        float max;
        float min;
    } const cases[] = {
        {"falls to the minimum at the end", {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.01f, 0.0f}}, 1.0f, 0.0f},
        {"starts at the minimum, rises to the maximum", {{0.0f, 0.0f}, {0.01f, 1.0f}, {1.0f, 1.0f}}, 1.0f, 0.0f},
        {"beyond the range both ways", {{0.0f, 9.0f}, {1.0f, -9.0f}, {2.0f, 9.0f}}, 1.0f, 0.0f},
        {"not a number", {{0.0f, std::nanf("")}, {1.0f, 0.5f}, {2.0f, std::nanf("")}}, 1.0f, 0.0f},
        {"all at one time", {{3.0f, 0.0f}, {3.0f, 1.0f}, {3.0f, 0.5f}}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const TimeGraphGeometry geometry = LayOutTimeGraph(kPlot, {c.points, c.max, c.min, "W"});
        ASSERT_FALSE(geometry.curveRuns.empty()) << c.what;
        for (const GraphPixel& point : geometry.curve) {
            EXPECT_TRUE(point.x >= 100 && point.x <= 459 && point.y >= 50 && point.y <= 279) << c.what;
        }
        for (const GraphRun& run : geometry.curveRuns) {
            EXPECT_TRUE(run.x >= 100 && run.x <= 459 && run.top >= 50 && run.bottom <= 279 && run.top <= run.bottom)
                << c.what;
        }
    }
    // A client narrower than the margins leaves no column inside the frame: no curve.
    const GraphPoint points[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    const TimeGraphGeometry narrow = LayOutTimeGraph(PlotRectFor(120, 300), {points, 1.0f, 0.0f, "W"});
    EXPECT_TRUE(narrow.curve.empty());
    EXPECT_TRUE(narrow.curveRuns.empty());
    EXPECT_EQ(narrow.timeLabels.size(), 6u);
}

TEST(TimeGraphGeometry, ComparisonFindsTheChangedColumnsAndLabels) {
    TimeGraphGeometry shown = LayOutTimeGraph(kPlot, {});
    shown.curveRuns = {{100, 10, 12}, {101, 12, 12}, {102, 12, 14}, {103, 14, 14}, {104, 14, 14}};
    shown.timeLabels = {{"0.2", {100, 286}, LabelPlacement::TopCentre}};
    EXPECT_TRUE(CompareTimeGraphs(shown, shown).None());

    TimeGraphGeometry next = shown;
    next.curveRuns[1] = {101, 12, 20};
    next.curveRuns[2] = {102, 8, 14};
    next.curveRuns[4] = {104, 14, 16};
    next.curveRuns.push_back({105, 16, 16});
    TimeGraphChange change = CompareTimeGraphs(shown, next);
    EXPECT_FALSE(change.whole);
    // Columns 101 and 102 make one area over rows 8 to 20; 104 and the new 105 another.
    EXPECT_EQ(change.curveAreas, (std::vector<PlotRect>{{101, 8, 103, 21}, {104, 14, 106, 17}}));
    EXPECT_FALSE(change.timeLabels);
    EXPECT_FALSE(change.valueLabels);

    // The curve gone and a label changed.
    next = shown;
    next.curveRuns.clear();
    next.timeLabels[0].text = "0.4";
    change = CompareTimeGraphs(shown, next);
    EXPECT_EQ(change.curveAreas, (std::vector<PlotRect>{{100, 10, 105, 15}}));
    EXPECT_TRUE(change.timeLabels);

    // A new size moves the frame: everything.
    next = LayOutTimeGraph(PlotRectFor(501, 300), {});
    EXPECT_TRUE(CompareTimeGraphs(shown, next).whole);
}

TEST(TimeGraphGeometry, ManyChangedPlacesMakeOneArea) {
    TimeGraphGeometry shown = LayOutTimeGraph(kPlot, {});
    for (int x = 100; x < 120; ++x) shown.curveRuns.push_back({x, 100, 100});
    TimeGraphGeometry next = shown;
    // Every other column, nine places: more than kMostCurveAreas.
    for (std::size_t i = 1; i < 18; i += 2) next.curveRuns[i].bottom = 100 + static_cast<int>(i);
    EXPECT_EQ(CompareTimeGraphs(shown, next).curveAreas, (std::vector<PlotRect>{{101, 100, 118, 118}}));
}

}  // namespace
}  // namespace corvane
