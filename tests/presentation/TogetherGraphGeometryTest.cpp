#include "presentation/TogetherGraphGeometry.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {

void PrintTo(const PlotRect& r, std::ostream* out);  // in DistributionTest.cpp
void PrintTo(const GraphPixel& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

namespace {

// Every character 6 pixels wide, a line 10 high.
const TextMeasure kMeasure{[](std::string_view text) { return 6 * static_cast<int>(text.size()); }, 10};

// A 500 x 300 client with one line of legend: the strips run from
// 8 + 14 + 10 + 2 = 34 to 300 - 18 = 282, from x 100 to 460; inside one
// strip's outline the columns 101 to 458 (357 steps) and, for a single
// strip, the rows 35 to 280 (245 steps).

struct Sample {
    double time;
    std::vector<CurveSample> curves;
};

TogetherHistory HistoryOf(const std::vector<Sample>& samples) {
    TogetherHistory history(0.0);
    for (const Sample& sample : samples) history.AddSample(sample.time, sample.curves);
    return history;
}

CurveSample Watts(const char* name, std::optional<double> value) { return {name, "W", value}; }

// An entry whose line of the legend has its top at y and whose swatch starts at x.
LegendEntry Entry(std::size_t colour, const char* name, int x, int y) {
    return {colour, {{x, y + 5}, {x + 15, y + 5}}, {name, {x + 20, y}}};
}

struct Strip {
    std::string unit;
    PlotRect frame;
    GraphPixel unitName;  // the name's top-left corner
    bool operator==(const Strip&) const = default;
};

std::vector<Strip> StripsOf(const TogetherGraphGeometry& geometry) {
    std::vector<Strip> strips;
    for (const UnitStrip& s : geometry.strips) strips.push_back({s.unit, s.frame, s.unitName.topLeft});
    return strips;
}

void PrintTo(const Strip& s, std::ostream* out) {
    *out << "\"" << s.unit << "\" ";
    PrintTo(s.frame, out);
    *out << " name at ";
    PrintTo(s.unitName, out);
}

std::vector<std::string> Texts(const std::vector<PlacedText>& texts) {
    std::vector<std::string> result;
    for (const PlacedText& text : texts) result.push_back(text.text);
    return result;
}

std::vector<GraphPixel> Corners(const std::vector<PlacedText>& texts) {
    std::vector<GraphPixel> result;
    for (const PlacedText& text : texts) result.push_back(text.topLeft);
    return result;
}

TEST(TogetherGraphGeometry, LegendStripsAndCurvesWorkedByHand) {
    struct Case {
        const char* what;
        int width;
        std::vector<Sample> samples;
        std::vector<LegendEntry> legend;
        std::vector<Strip> strips;
        std::vector<CurveLines> curves;
    } const cases[] = {
        // Oldest on the first column, newest on the last; 1 W on the last row, 3 W on the first.
        {"one meter",
         500,
         {{0, {Watts("CV-30 204711", 1.0)}}, {2, {Watts("CV-30 204711", 3.0)}}},
         {Entry(0, "CV-30 204711", 8, 8)},
         {{"W", {100, 34, 460, 282}, {100, 22}}},
         {{0, 0, {{{101, 280}, {458, 35}}}}}},
        // The second entry 8 + (20 + 72) + 12 = 112 along. Both in 1 W to 3 W: 2 W on the
        // row 35 + 245 / 2 = 157.5, rounded away from zero: 158.
        {"two meters in W share a strip",
         500,
         {{0, {Watts("CV-30 204711", 1.0), Watts("CV-30 204712", 2.0)}},
          {2, {Watts("CV-30 204711", 3.0), Watts("CV-30 204712", 2.0)}}},
         {Entry(0, "CV-30 204711", 8, 8), Entry(1, "CV-30 204712", 112, 8)},
         {{"W", {100, 34, 460, 282}, {100, 22}}},
         {{0, 0, {{{101, 280}, {458, 35}}}}, {1, 0, {{{101, 158}, {458, 158}}}}}},
        // Entries at 8, 112 and 112 + 98 + 12 = 222. Three strips in 248 rows with two gaps of
        // 18: (248 - 36) / 3 = 70 high at 34 and 122, the lowest 210 to 282 (72 high). Rows
        // inside: 35 to 102, 123 to 190, 211 to 280.
        {"a meter in W, a ratio and a ratio in % make three strips",
         500,
         {{0, {Watts("CV-30 204711", 1.0), {"204712/204711", "", 0.5}, {"204712/204711 %", "%", 50.0}}},
          {2, {Watts("CV-30 204711", 3.0), {"204712/204711", "", 0.25}, {"204712/204711 %", "%", 100.0}}}},
         {Entry(0, "CV-30 204711", 8, 8), Entry(1, "204712/204711", 112, 8), Entry(2, "204712/204711 %", 222, 8)},
         {{"W", {100, 34, 460, 104}, {100, 22}},
          {"", {100, 122, 460, 192}, {100, 110}},
          {"%", {100, 210, 460, 282}, {100, 198}}},
         {{0, 0, {{{101, 102}, {458, 35}}}}, {1, 1, {{{101, 123}, {458, 190}}}}, {2, 2, {{{101, 280}, {458, 211}}}}}},
        // Times 0 to 4 on columns 101 + 357 * t / 4 rounded: 101, 190 (89.25), 369 (267.75), 458;
        // 2 W halfway down, on 158. No line joins 190 to 369, where there was no value.
        {"a gap breaks the curve",
         500,
         {{0, {Watts("A", 1.0)}},
          {1, {Watts("A", 2.0)}},
          {2, {Watts("A", std::nullopt)}},
          {3, {Watts("A", 3.0)}},
          {4, {Watts("A", 2.0)}}},
         {Entry(0, "A", 8, 8)},
         {{"W", {100, 34, 460, 282}, {100, 22}}},
         {{0, 0, {{{101, 280}, {190, 158}}, {{369, 35}, {458, 158}}}}}},
        // t = 1 on 101 + 178.5 rounded away from zero: 280.
        {"a value between gaps is a line of one point",
         500,
         {{0, {Watts("A", std::nullopt)}}, {1, {Watts("A", 1.0)}}, {2, {Watts("A", std::nullopt)}}},
         {Entry(0, "A", 8, 8)},
         {{"W", {100, 34, 460, 282}, {100, 22}}},
         {{0, 0, {{{280, 158}}}}}},
        // The third entry would end at 180 + 20 + 90 = 290, beyond 200 - 8: it starts the second
        // line, 14 lower. The strips start at 8 + 2 * 14 + 12 = 48: (282 - 48 - 18) / 2 = 108
        // high, 60 wide (columns 101 to 158); rows 49 to 154 and 175 to 280.
        {"a narrow window wraps the legend",
         200,
         {{0, {Watts("CV-30 204711", 1.0), Watts("204712", 2.0), {"204712/204711 %", "%", 50.0}}},
          {2, {Watts("CV-30 204711", 2.0), Watts("204712", 1.0), {"204712/204711 %", "%", 60.0}}}},
         {Entry(0, "CV-30 204711", 8, 8), Entry(1, "204712", 112, 8), Entry(2, "204712/204711 %", 8, 22)},
         {{"W", {100, 48, 160, 156}, {100, 36}}, {"%", {100, 174, 160, 282}, {100, 162}}},
         {{0, 0, {{{101, 154}, {158, 49}}}}, {1, 0, {{{101, 49}, {158, 154}}}}, {2, 1, {{{101, 280}, {158, 175}}}}}},
    };
    for (const Case& c : cases) {
        const TogetherGraphGeometry geometry = LayOutTogetherGraph(c.width, 300, HistoryOf(c.samples), kMeasure);
        EXPECT_EQ(geometry.legend, c.legend) << c.what;
        EXPECT_EQ(StripsOf(geometry), c.strips) << c.what;
        EXPECT_EQ(geometry.curves, c.curves) << c.what;
    }
}

TEST(TogetherGraphGeometry, LabelsAndGridOfOneStripWorkedByHand) {
    const TogetherHistory history = HistoryOf({{0, {Watts("A", 1.0)}},
                                               {1, {Watts("A", 2.0)}},
                                               {2, {Watts("A", 3.0)}},
                                               {3, {Watts("A", 2.0)}},
                                               {4, {Watts("A", 1.0)}}});
    const TogetherGraphGeometry geometry = LayOutTogetherGraph(500, 300, history, kMeasure);
    ASSERT_EQ(geometry.strips.size(), 1u);
    const UnitStrip& strip = geometry.strips.front();

    // 248 rows make five divisions (248 / 14 > 5): rows 35 + 245 * k / 5 = 35 + 49 k, the
    // labels 3 W - 0.4 W * k, each 7 characters (42 pixels) ending 3 left of x 100, 5 above.
    EXPECT_EQ(Texts(strip.valueLabels),
              (std::vector<std::string>{"3.000 W", "2.600 W", "2.200 W", "1.800 W", "1.400 W", "1.000 W"}));
    EXPECT_EQ(Corners(strip.valueLabels),
              (std::vector<GraphPixel>{{55, 30}, {55, 79}, {55, 128}, {55, 177}, {55, 226}, {55, 275}}));
    EXPECT_EQ(strip.unitName, (PlacedText{"W", {100, 22}}));

    // Columns 101 + 357 * k / 5 rounded: 101, 172 (71.4), 244 (142.8), 315 (214.2),
    // 387 (285.6), 458; the labels of 0.8 s steps, 18 pixels wide, centred, 6 under the strip.
    EXPECT_EQ(Texts(geometry.timeLabels), (std::vector<std::string>{"0.0", "0.8", "1.6", "2.4", "3.2", "4.0"}));
    EXPECT_EQ(Corners(geometry.timeLabels),
              (std::vector<GraphPixel>{{92, 288}, {163, 288}, {235, 288}, {306, 288}, {378, 288}, {449, 288}}));

    const std::vector<GraphSegment> grid = {
        {{172, 35}, {172, 280}}, {{244, 35}, {244, 280}},  {{315, 35}, {315, 280}},  {{387, 35}, {387, 280}},
        {{101, 84}, {458, 84}},  {{101, 133}, {458, 133}}, {{101, 182}, {458, 182}}, {{101, 231}, {458, 231}},
    };
    EXPECT_EQ(geometry.gridLines, grid);
}

TEST(TogetherGraphGeometry, EqualValuesLieOnTheMiddleRowUnderOneLabel) {
    const TogetherHistory history = HistoryOf({{0, {Watts("A", 2.0)}}, {1, {Watts("A", 2.0)}}});
    const TogetherGraphGeometry geometry = LayOutTogetherGraph(500, 300, history, kMeasure);
    // The middle row: 34 + 248 / 2.
    EXPECT_EQ(geometry.curves.front().lines, (std::vector<std::vector<GraphPixel>>{{{101, 158}, {458, 158}}}));
    EXPECT_EQ(geometry.strips.front().valueLabels, (std::vector<PlacedText>{{"2.000 W", {55, 153}}}));
}

TEST(TogetherGraphGeometry, WithoutCurvesOneEmptyStripUnderNoLegend) {
    const TogetherGraphGeometry geometry = LayOutTogetherGraph(500, 300, TogetherHistory(0.0), kMeasure);
    EXPECT_TRUE(geometry.legend.empty());
    ASSERT_EQ(geometry.strips.size(), 1u);
    // No legend line: the strip starts at 8 + 10 + 2.
    EXPECT_EQ(geometry.strips.front().frame, (PlotRect{100, 20, 460, 282}));
    EXPECT_TRUE(geometry.strips.front().unitName.text.empty());
    EXPECT_TRUE(geometry.strips.front().valueLabels.empty());
    EXPECT_TRUE(geometry.timeLabels.empty());
    EXPECT_EQ(geometry.gridLines.size(), 8u);
}

TEST(TogetherGraphGeometry, WattsAndJoulesTakePrefixesOtherUnitsArePlainNumbers) {
    struct Case {
        double value;
        const char* unit;
        std::string label;  // on the strip, whose name gives the unit
        std::string text;   // with its unit, as a screen reader is told
    } const cases[] = {
        {0.0123, "W", "12.30 mW", "12.30 mW"}, {2.5e-6, "J", "2.5000 \xB5J", "2.5000 \xB5J"},
        {98.5, "%", "98.50", "98.50 %"},       {-3.01, "dB", "-3.010", "-3.010 dB"},
        {0.985, "", "0.9850", "0.9850"},       {-0.00001, "dBm", "0.0000", "0.0000 dBm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripValueText(c.value, c.unit), c.label) << c.value;
        EXPECT_EQ(CurveValueText(c.value, c.unit), c.text) << c.value;
    }
    EXPECT_EQ(UnitNameText(""), "ratio");
    EXPECT_EQ(UnitNameText("dB"), "dB");
}

}  // namespace
}  // namespace corvane
