#pragma once

#include <array>
#include <string>

#include "presentation/NeedleChoices.h"
#include "presentation/PlotRect.h"

namespace corvane {

// The tuning needle's dial: a 90 degree arc of 101 tick marks with eleven
// labels, the unit under the arc and a needle pivoting about a point below
// the arc. It is designed on a 640-pixel-wide client area and every length
// scales with the width alone. All points are in pixels from the client
// area's top-left corner.

inline constexpr int kNeedleDesignWidth = 640;
inline constexpr int kNeedleTickCount = 101;
inline constexpr int kNeedleLabelCount = 11;
// A label is centred on a box this wide whose left edge is its tick's outer
// end, with its top this far above that end.
inline constexpr int kNeedleLabelBoxWidth = 5;
inline constexpr int kNeedleLabelRise = 20;

struct NeedlePoint {
    int x = 0;
    int y = 0;
    bool operator==(const NeedlePoint&) const = default;
};

struct NeedleTick {
    NeedlePoint inner;
    NeedlePoint outer;
    int penWidth = 1;  // 2 for every tenth tick
    bool operator==(const NeedleTick&) const = default;
};

// The dial for one client size. Tick 0 lies at the upper right of the arc,
// tick 100 at the upper left.
struct NeedleDial {
    int width = 0;
    int height = 0;
    // The design's four lengths (20, 40, 60 and 140 at 640 pixels) and the
    // radius (300), scaled and truncated.
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;
    int radius = 0;
    NeedlePoint pivot;  // (radius + a, radius + d): mid-width, usually below the bottom edge
    int unitTop = 0;    // the unit is centred across the width with its top here
    std::array<NeedleTick, kNeedleTickCount> ticks{};
};

NeedleDial NeedleDialFor(int width, int height);

// One number of the arc, centred on the box that starts at (boxLeft, boxTop),
// kNeedleLabelBoxWidth wide; it is not clipped to the box.
struct NeedleLabel {
    int boxLeft = 0;
    int boxTop = 0;
    std::string text;
    bool operator==(const NeedleLabel&) const = default;
};

// The labels of ticks 0, 10, ... 100: rangeMax at the upper right down to
// rangeMin at the upper left, with one decimal; a label that would read
// "-0.0" reads "0.0".
std::array<NeedleLabel, kNeedleLabelCount> NeedleLabels(const NeedleDial& dial, float rangeMin, float rangeMax);

// The needle's angle in radians: about 3/4 pi at rangeMin (upper left) down
// to about pi/4 at rangeMax (upper right); a value beyond either end stops
// there.
double NeedleAngle(float value, float rangeMin, float rangeMax);

// The needle as a polygon: the pivot, a shoulder 1.5 degrees to one side at
// radius + a, the tip at the ticks' outer radius, the other shoulder.
std::array<NeedlePoint, 4> NeedlePolygon(const NeedleDial& dial, float value, float rangeMin, float rangeMax);

// What a dial draws besides its ticks: the needle and what the labels and
// the unit say. Equal pictures on one dial are equal pixels, so a window
// repaints only when its picture changes.
struct NeedlePicture {
    std::array<NeedlePoint, 4> needle{};
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    std::string unitText;
    std::string absenceText;
    bool operator==(const NeedlePicture&) const = default;
};

// The area a needle polygon covers, its one-pixel outline included, as a
// rectangle whose right and bottom edges lie just outside it.
PlotRect NeedleArea(const std::array<NeedlePoint, 4>& needle);

// The latest reading and what the meter's state says about it.
struct NeedleReading {
    float rawValue = 0.0f;
    int lowestScaleIndex = -1;     // where the automatic scale search starts
    std::string unitLetter = "W";  // "W" or "J"
    // "No meter" or "Reconnecting..." while the reading is not live
    // (presentation/ReadingPresence); empty while it is.
    std::string absenceText;
};

// What the dial shows: the arc's range, the needle's value in the scale's
// units and the unit under the arc. Before the first reading the arc runs
// from 0 to 1 W with the needle at 0.
struct NeedleFace {
    int scaleIndex = kAutoScaleIndex;  // the scale in use
    std::string valueText;             // the reading on that scale, such as "12.3 ", or "Out"
    float shownValue = 0.0f;
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    std::string unitText = "W";  // 8-bit: the micro prefix is the byte 0xB5
    // Written under the arc in place of the unit, the needle dimmed, while
    // the reading is not live; empty while it is.
    std::string absenceText;
    bool operator==(const NeedleFace&) const = default;
};

// The face for a reading. The scale is the fixed one, or the first from the
// lowest scale index that holds the reading. The needle moves in the steps
// of the number the scale writes (12.3 for "12.3 "). A reading beyond the
// scale sends it to the end on the reading's side, or to 0 when that side is
// negative and the arc starts at 0; a negative reading on such an arc rests
// at 0. A reading that is not a number rests at the arc's lower end.
NeedleFace NeedleFaceFor(const NeedleReading& reading, const NeedleChoices& choices);

// The picture of a face on a dial.
NeedlePicture NeedlePictureFor(const NeedleDial& dial, const NeedleFace& face);

}  // namespace corvane
