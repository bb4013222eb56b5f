/*
 * Lays out the tuning needle's dial and works out what it shows. NeedleDialFor scales the design
 * lengths to the width and computes every tick once per client size. NeedleLabels and
 * NeedlePolygon then place the numbers and the needle on that dial. NeedleFaceFor picks the scale
 * and range for a reading and settles the needle's value. NeedlePictureFor joins face and dial
 * into a picture that can be compared.
 */
#include "presentation/NeedleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/ClassicLocale.h"
#include "base/ClassicLocaleFormat.h"
#include "measure/ScaleTable.h"

namespace corvane {

namespace {

// The dial's angles, in radians, as the design gives them (not pi-exact).
constexpr float kFirstTickAngle = 2.3562f;
// One hundred steps of 0.015708 span 1.5708, the 90 degree arc from tick 0 to tick 100.
constexpr float kTickStep = 0.015708f;
constexpr double kLowEndAngle = 2.3562;
constexpr double kHighEndAngle = 0.7854;
constexpr double kSweep = 1.5708;
constexpr double kNeedleHalfWidth = 0.02618;

// The inner end of a tick: long every tenth, medium every fifth, short otherwise.
int InnerRadius(const NeedleDial& dial, int tick) {
    // At 640 pixels wide a long tick runs from radius 300 to 360, a medium one from 320 and a
    // short one from 340; tick 0 is a long one.
    if (tick % 10 == 0) return dial.radius;
    if (tick % 5 == 0) return dial.radius + dial.a;
    return dial.radius + dial.b;
}

// The point at radius r from the pivot in the direction whose cosine and
// sine (in single precision) are given; the arc is mirrored, so the angle
// falls from the upper right to the upper left.
NeedlePoint TickPoint(const NeedleDial& dial, int r, float cosine, float sine) {
    const float x = static_cast<float>(dial.pivot.x) - static_cast<float>(r) * cosine;
    const float y = static_cast<float>(dial.pivot.y) - static_cast<float>(r) * sine;
    return {TruncateToInt(x), TruncateToInt(y)};
}

// Unlike TickPoint this adds the cosine, so the angle 2.3562 (rangeMin) points to the upper left,
// where tick 100 and the rangeMin label lie, and 0.7854 points to the upper right at tick 0.
NeedlePoint PointFromPivot(const NeedleDial& dial, int r, double angle) {
    return {TruncateToInt(dial.pivot.x + r * std::cos(angle)), TruncateToInt(dial.pivot.y - r * std::sin(angle))};
}

}  // namespace

NeedleDial NeedleDialFor(int width, int height) {
    NeedleDial dial;
    dial.width = width;
    dial.height = height;
    // Integer division truncates: at 640 pixels a, b, c and d are 20, 40, 60 and 140 and radius is
    // 300, so the pivot is (320, 440) and unitTop is 180; at 100 pixels they are 3, 6, 9 and 21
    // and radius is 46.
    dial.a = width * 20 / kNeedleDesignWidth;
    dial.b = width * 40 / kNeedleDesignWidth;
    dial.c = width * 60 / kNeedleDesignWidth;
    dial.d = width * 140 / kNeedleDesignWidth;
    dial.radius = TruncateToInt(width * 0.46875);
    dial.pivot = {dial.radius + dial.a, dial.radius + dial.d};
    dial.unitTop = dial.d + dial.b;

    float angle = kFirstTickAngle;
    for (int tick = 0; tick < kNeedleTickCount; ++tick) {
        const float cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
        const float sine = static_cast<float>(std::sin(static_cast<double>(angle)));
        NeedleTick& t = dial.ticks[static_cast<std::size_t>(tick)];
        t.inner = TickPoint(dial, InnerRadius(dial, tick), cosine, sine);
        t.outer = TickPoint(dial, dial.radius + dial.c, cosine, sine);
        t.penWidth = tick % 10 == 0 ? 2 : 1;
        angle -= kTickStep;
    }
    return dial;
}

std::array<NeedleLabel, kNeedleLabelCount> NeedleLabels(const NeedleDial& dial, float rangeMin, float rangeMax) {
    std::array<NeedleLabel, kNeedleLabelCount> labels;
    // Label k sits at tick 10k and reads rangeMax - k * step: for -1 to 1 the step is 0.2, so the
    // labels run 1.0, 0.8 ... -1.0.
    const float step = (rangeMax - rangeMin) / 10.0f;
    for (int k = 0; k < kNeedleLabelCount; ++k) {
        NeedleLabel& label = labels[static_cast<std::size_t>(k)];
        const NeedlePoint end = dial.ticks[static_cast<std::size_t>(10 * k)].outer;
        label.boxLeft = end.x;
        label.boxTop = end.y - kNeedleLabelRise;
        const float value = rangeMax - static_cast<float>(k) * step;
        FormatInClassicLocale(label.text, "%.1f", value);
        // A value just below zero, such as -0.04, formats as "-0.0" with one decimal.
        if (label.text == "-0.0") label.text = "0.0";
    }
    return labels;
}

double NeedleAngle(float value, float rangeMin, float rangeMax) {
    // A NaN value, or a range that is empty, inverted or NaN, puts the needle at the rangeMin end.
    // Otherwise the angle is linear: for 0 to 1, the value 0.5 gives 2.3562 - 0.7854 = 1.5708,
    // straight up.
    if (std::isnan(value) || !(rangeMax > rangeMin)) return kLowEndAngle;
    double angle =
        kLowEndAngle - static_cast<double>(value - rangeMin) * kSweep / static_cast<double>(rangeMax - rangeMin);
    if (value > rangeMax) angle = kHighEndAngle;
    if (value < rangeMin) angle = kLowEndAngle;
    return angle;
}

std::array<NeedlePoint, 4> NeedlePolygon(const NeedleDial& dial, float value, float rangeMin, float rangeMax) {
    const double angle = NeedleAngle(value, rangeMin, rangeMax);
    const int shoulder = dial.radius + dial.a;
    return {dial.pivot, PointFromPivot(dial, shoulder, angle - kNeedleHalfWidth),
            PointFromPivot(dial, dial.radius + dial.c, angle),
            PointFromPivot(dial, shoulder, angle + kNeedleHalfWidth)};
}

NeedleFace NeedleFaceFor(const NeedleReading& reading, const NeedleChoices& choices) {
    const ScaleTable& scales = MeasurementScales();
    const float raw = reading.rawValue;
    // A fixed index that names no scale counts as automatic, so the search below runs.
    int index = NeedleScaleIndexOf(choices.scaleIndex);
    if (index == kAutoScaleIndex) index = scales.FindIndex(reading.lowestScaleIndex, raw);
    // A search that starts past the table's end takes its last scale.
    if (!scales.IsValidIndex(index)) index = scales.size() - 1;
    const MeasurementScale& scale = scales[index];

    NeedleFace face;
    face.scaleIndex = index;
    face.rangeMax = scale.range;
    face.rangeMin = choices.symmetrical ? -scale.range : 0.0f;

    std::string prefix;
    scale.FormatSplit(face.valueText, prefix, raw, false);
    float value = 0.0f;
    // For "Out" the needle goes to the end on the raw reading's side; a reading of zero or below
    // goes to rangeMin, which is 0 on an arc that starts at 0.
    if (face.valueText == "Out") {
        prefix = scale.prefix;
        value = raw > 0.0f ? face.rangeMax : face.rangeMin;
    } else {
        value = static_cast<float>(CAtof(face.valueText));
    }
    // The clamp keeps the needle on the arc and puts a negative value at 0 when the arc starts at
    // 0. NaN is caught first because std::clamp would pass it through.
    face.shownValue = std::isnan(value) ? face.rangeMin : std::clamp(value, face.rangeMin, face.rangeMax);
    face.unitText = prefix + reading.unitLetter;
    face.absenceText = reading.absenceText;
    return face;
}

PlotRect NeedleArea(const std::array<NeedlePoint, 4>& needle) {
    PlotRect area{needle[0].x, needle[0].y, needle[0].x, needle[0].y};
    for (const NeedlePoint& corner : needle) {
        area.left = std::min(area.left, corner.x);
        area.top = std::min(area.top, corner.y);
        area.right = std::max(area.right, corner.x);
        area.bottom = std::max(area.bottom, corner.y);
    }
    // The outline's pixels lie on the corners' rows and columns, and the
    // right and bottom edges lie just outside: one more pixel each way.
    return {area.left - 1, area.top - 1, area.right + 2, area.bottom + 2};
}

NeedlePicture NeedlePictureFor(const NeedleDial& dial, const NeedleFace& face) {
    return {NeedlePolygon(dial, face.shownValue, face.rangeMin, face.rangeMax), face.rangeMin, face.rangeMax,
            face.unitText, face.absenceText};
}

}  // namespace corvane
