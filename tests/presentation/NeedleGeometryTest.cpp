/*
 * Tests the needle meter's layout and drawing data. NeedleDialFor derives the lengths, pivot and
 * ticks from the width alone, and NeedleLabels places labels at every tenth tick's outer end.
 * NeedlePolygon turns a value within a range into a four-point needle, and NeedleArea turns that
 * into its bounding rect. NeedleFaceFor picks scale, text, shown value and range from a reading
 * and the user's choices. NeedlePictureFor is checked to change with the needle's position and
 * unit but not with the value text alone.
 */
#include "presentation/NeedleGeometry.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Euclidean distance in pixels, so tick radii can be checked without depending on how each
// coordinate was rounded.
double DistanceFromPivot(const NeedleDial& dial, NeedlePoint p) {
    return std::hypot(p.x - dial.pivot.x, p.y - dial.pivot.y);
}

TEST(NeedleGeometryTest, EveryLengthScalesWithTheWidthAndIsTruncated) {
    struct Case {
        int width;
        int a, b, c, d, radius;
        NeedlePoint pivot;
        int unitTop;
    };
    // In every row the expected pivot equals a + radius across and d + radius down (640: 20+300,
    // 140+300; 100: 3+46, 21+46). Because each part is truncated first, width 100 gives radius 46
    // from 46.875.
    const Case cases[] = {
        {640, 20, 40, 60, 140, 300, {320, 440}, 180},
        {320, 10, 20, 30, 70, 150, {160, 220}, 90},
        {641, 20, 40, 60, 140, 300, {320, 440}, 180},  // 300.47 and 20.03 are cut down
        {100, 3, 6, 9, 21, 46, {49, 67}, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const NeedleDial dial = NeedleDialFor(c.width, 200);
        EXPECT_EQ(dial.a, c.a);
        EXPECT_EQ(dial.b, c.b);
        EXPECT_EQ(dial.c, c.c);
        EXPECT_EQ(dial.d, c.d);
        EXPECT_EQ(dial.radius, c.radius);
        EXPECT_EQ(dial.pivot, c.pivot);
        EXPECT_EQ(dial.unitTop, c.unitTop);
    }
    // The height plays no part.
    EXPECT_EQ(NeedleDialFor(640, 100).ticks, NeedleDialFor(640, 900).ticks);
}

TEST(NeedleGeometryTest, ArcRunsFromTheUpperRightToTheUpperLeftOverNinetyDegrees) {
    const NeedleDial dial = NeedleDialFor(640, 300);
    // From the pivot (320, 440), tick 0 lies 254 right and 255 up, about 360 px at 45 degrees, and
    // tick 100 mirrors it to the left; inner ends sit about 300 px out along the same lines.
    EXPECT_EQ(dial.ticks[0].outer, (NeedlePoint{574, 185}));
    EXPECT_EQ(dial.ticks[100].outer, (NeedlePoint{65, 185}));
    EXPECT_EQ(dial.ticks[50].outer, (NeedlePoint{320, 80}));  // straight above the pivot
    EXPECT_EQ(dial.ticks[0].inner, (NeedlePoint{532, 227}));
    EXPECT_EQ(dial.ticks[100].inner, (NeedlePoint{107, 227}));
}

// Long ticks every tenth step, medium every fifth, short otherwise; all end
// at the same outer radius.
TEST(NeedleGeometryTest, TicksAreLongMediumOrShort) {
    const NeedleDial dial = NeedleDialFor(640, 300);
    for (int i = 0; i < kNeedleTickCount; ++i) {
        SCOPED_TRACE(i);
        const NeedleTick& tick = dial.ticks[static_cast<std::size_t>(i)];
        // Expected inner radius per tick; the 1.5 px tolerance absorbs integer coordinates.
        const double inner = i % 10 == 0 ? 300.0 : i % 5 == 0 ? 320.0 : 340.0;
        EXPECT_NEAR(DistanceFromPivot(dial, tick.inner), inner, 1.5);
        EXPECT_NEAR(DistanceFromPivot(dial, tick.outer), 360.0, 1.5);
        EXPECT_EQ(tick.penWidth, i % 10 == 0 ? 2 : 1);
    }
}

TEST(NeedleGeometryTest, LabelsRunFromTheTopOfTheRangeAtTheUpperRight) {
    const NeedleDial dial = NeedleDialFor(640, 300);
    // Label k reads the maximum less k tenths of the span: 30 − 3k here and 30 − 6k on the
    // symmetrical range, so label 0 sits at tick 0, the upper right.
    const auto standard = NeedleLabels(dial, 0.0f, 30.0f);
    const char* const standardTexts[] = {"30.0", "27.0", "24.0", "21.0", "18.0", "15.0",
                                         "12.0", "9.0",  "6.0",  "3.0",  "0.0"};
    const auto symmetrical = NeedleLabels(dial, -30.0f, 30.0f);
    const char* const symmetricalTexts[] = {"30.0", "24.0",  "18.0",  "12.0",  "6.0",  "0.0",
                                            "-6.0", "-12.0", "-18.0", "-24.0", "-30.0"};
    for (int k = 0; k < kNeedleLabelCount; ++k) {
        SCOPED_TRACE(k);
        const std::size_t i = static_cast<std::size_t>(k);
        EXPECT_EQ(standard[i].text, standardTexts[i]);
        EXPECT_EQ(symmetrical[i].text, symmetricalTexts[i]);
        const NeedlePoint end = dial.ticks[i * 10].outer;
        EXPECT_EQ(standard[i].boxLeft, end.x);
        // A label box's left edge is its tick's outer x, and its top is 20 px above that tick's
        // outer y: tick 100 at y 185 gives 165.
        EXPECT_EQ(standard[i].boxTop, end.y - 20);
    }
    EXPECT_EQ(standard[0].boxLeft, 574);
    EXPECT_EQ(standard[10].boxTop, 165);
}

// Single-precision steps may land a hair below zero; the label still reads "0.0".
TEST(NeedleGeometryTest, NoLabelReadsMinusZero) {
    const NeedleDial dial = NeedleDialFor(640, 300);
    for (float range : {1.0f, 3.0f, 10.0f, 30.0f, 100.0f, 300.0f}) {
        SCOPED_TRACE(range);
        const auto standard = NeedleLabels(dial, 0.0f, range);
        const auto symmetrical = NeedleLabels(dial, -range, range);
        EXPECT_EQ(standard[10].text, "0.0");
        EXPECT_EQ(symmetrical[5].text, "0.0");
        for (const auto* labels : {&standard, &symmetrical}) {
            for (const NeedleLabel& label : *labels) EXPECT_NE(label.text, "-0.0");
        }
    }
    // Label 6 is 0.3 − 6·0.06 = −0.06, written with one decimal as −0.1, so a real negative keeps
    // its sign while the near-zero label 5 loses it.
    const auto small = NeedleLabels(dial, -0.3f, 0.3f);
    EXPECT_EQ(small[5].text, "0.0");
    EXPECT_EQ(small[6].text, "-0.1");
}

TEST(NeedleGeometryTest, NeedlePointsAtItsValueAndStopsAtTheEnds) {
    struct Case {
        const char* what;
        float value;
        std::array<NeedlePoint, 4> polygon;
    };
    // Each polygon starts at the pivot, and its third point is the tip on the outer radius: tick
    // 100's outer end at the low end, tick 0's at the high end. Values below the range and NaN
    // give the low-end polygon, values above it the high-end one.
    const Case cases[] = {
        {"at the low end", 0.0f, {{{320, 440}, {99, 207}, {65, 185}, {87, 219}}}},
        {"below the low end", -5.0f, {{{320, 440}, {99, 207}, {65, 185}, {87, 219}}}},
        {"at the high end", 30.0f, {{{320, 440}, {552, 219}, {574, 185}, {540, 207}}}},
        {"beyond the high end", 31.0f, {{{320, 440}, {552, 219}, {574, 185}, {540, 207}}}},
        {"in the middle", 15.0f, {{{320, 440}, {328, 120}, {319, 80}, {311, 120}}}},
        {"12.3 of 30", 12.3f, {{{320, 440}, {283, 122}, {269, 83}, {266, 124}}}},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), {{{320, 440}, {99, 207}, {65, 185}, {87, 219}}}},
    };
    const NeedleDial dial = NeedleDialFor(640, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NeedlePolygon(dial, c.value, 0.0f, 30.0f), c.polygon);
    }
    // On a symmetrical arc 0 is straight up.
    EXPECT_EQ(NeedlePolygon(dial, 0.0f, -30.0f, 30.0f)[2], (NeedlePoint{319, 80}));
}

TEST(NeedleGeometryTest, NeedleAreaHoldsItsOutline) {
    // The needle at 12.3 of 30 above: corners from x 266 to 320 and y 83 to 440,
    // one pixel more each way, the right and bottom edges just outside.
    const NeedleDial dial = NeedleDialFor(640, 300);
    EXPECT_EQ(NeedleArea(NeedlePolygon(dial, 12.3f, 0.0f, 30.0f)), (PlotRect{265, 82, 322, 442}));
}

TEST(NeedleGeometryTest, PictureChangesOnlyWithWhatIsDrawn) {
    const NeedleDial dial = NeedleDialFor(640, 300);
    NeedleFace face;
    face.valueText = "12.30";
    face.shownValue = 12.3f;
    face.rangeMax = 30.0f;
    face.unitText = "mW";
    NeedleFace another = face;
    another.valueText = "12.31";  // the needle stands where it stood
    // The two faces differ only in value text and still compare equal; changing the shown value or
    // the unit text makes them differ.
    EXPECT_EQ(NeedlePictureFor(dial, face), NeedlePictureFor(dial, another));
    another.shownValue = 15.0f;
    EXPECT_NE(NeedlePictureFor(dial, face), NeedlePictureFor(dial, another));
    another = face;
    another.unitText = "W";
    EXPECT_NE(NeedlePictureFor(dial, face), NeedlePictureFor(dial, another));
}

TEST(NeedleGeometryTest, FaceFollowsTheReadingTheScaleAndTheDisplay) {
    struct Case {
        const char* what;
        float reading;
        int lowest;
        const char* letter;
        NeedleChoices choices;
        int scale;
        const char* valueText;
        float shown;
        float rangeMin;
        float rangeMax;
        const char* unit;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.0123 W on automatic takes scale 21, written "12.3 " mW with the needle at 12.3 on 0 to 30.
    // Past a fixed scale the text is "Out" and the needle pins at the nearer end: 1.5 W on the 1 W
    // scale shows 1.0, and −1.5 shows 0, or −1.0 when symmetrical. The shown value follows the
    // written digits, so 0.012345 shows 12.3. A lowest index past the table searches from 41 and
    // writes 1 W as "0 " MW.
    const Case cases[] = {
        {"automatic", 0.0123f, 0, "W", {-1, false}, 21, "12.3 ", 12.3f, 0.0f, 30.0f, "mW"},
        {"automatic, symmetrical", 0.0123f, 0, "W", {-1, true}, 21, "12.3 ", 12.3f, -30.0f, 30.0f, "mW"},
        {"negative rests at 0", -0.0123f, 0, "W", {-1, false}, 21, "-12.3 ", 0.0f, 0.0f, 30.0f, "mW"},
        {"negative, symmetrical", -0.0123f, 0, "W", {-1, true}, 21, "-12.3 ", -12.3f, -30.0f, 30.0f, "mW"},
        {"beyond a fixed scale", 1.5f, 0, "W", {24, false}, 24, "Out", 1.0f, 0.0f, 1.0f, "W"},
        {"beyond, negative", -1.5f, 0, "W", {24, false}, 24, "Out", 0.0f, 0.0f, 1.0f, "W"},
        {"beyond, negative, symmetrical", -1.5f, 0, "W", {24, true}, 24, "Out", -1.0f, -1.0f, 1.0f, "W"},
        {"beyond keeps the prefix", 0.5f, 0, "W", {21, false}, 21, "Out", 30.0f, 0.0f, 30.0f, "mW"},
        {"full scale is on the scale", 0.03f, 0, "W", {21, false}, 21, "30.0 ", 30.0f, 0.0f, 30.0f, "mW"},
        {"steps of the written number", 0.012345f, 0, "W", {21, false}, 21, "12.3 ", 12.3f, 0.0f, 30.0f, "mW"},
        {"energy", 0.0025f, -1, "J", {-1, false}, 19, "2.50 ", 2.5f, 0.0f, 3.0f, "mJ"},
        {"from the head's lowest scale", 0.0f, 7, "W", {-1, false}, 7, "0.00 ", 0.0f, 0.0f, 3.0f, "nW"},
        {"micro prefix", 2.5e-6f, 0, "W", {-1, false}, 13, "2.500 ", 2.5f, 0.0f, 3.0f, "\xB5W"},
        {"a search past the table", 1.0f, 42, "W", {-1, false}, 41, "0 ", 0.0f, 0.0f, 300.0f, "MW"},
        {"an index of no scale", 0.0123f, 0, "W", {99, false}, 21, "12.3 ", 12.3f, 0.0f, 30.0f, "mW"},
        {"not a number", nan, 0, "W", {-1, true}, 41, "nan ", -300.0f, -300.0f, 300.0f, "MW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading, the head's lowest scale index for the automatic search, and the base unit
        // letter; an index of no scale (99) behaves as automatic.
        const NeedleFace face = NeedleFaceFor({c.reading, c.lowest, c.letter, ""}, c.choices);
        EXPECT_EQ(face.scaleIndex, c.scale);
        EXPECT_EQ(face.valueText, c.valueText);
        // The shown value comes from arithmetic, hence FLOAT_EQ; the range ends are compared
        // exactly.
        EXPECT_FLOAT_EQ(face.shownValue, c.shown);
        EXPECT_EQ(face.rangeMin, c.rangeMin);
        EXPECT_EQ(face.rangeMax, c.rangeMax);
        EXPECT_EQ(face.unitText, c.unit);
    }
}

}  // namespace
}  // namespace corvane
