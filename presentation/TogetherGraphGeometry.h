#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/PlotRect.h"
#include "presentation/TimeGraphGeometry.h"
#include "presentation/TogetherHistory.h"

namespace corvane {

// How wide a text is drawn and how high a line of it, in the window's font.
struct TextMeasure {
    std::function<int(std::string_view)> width;  // of an 8-bit text, in pixels
    int height = 0;
};

// A text of the graph (8-bit) and the top-left corner it is drawn from.
struct PlacedText {
    std::string text;
    GraphPixel topLeft;
    bool operator==(const PlacedText&) const = default;
};

// A curve's entry in the legend: a piece of its line, then its name.
struct LegendEntry {
    std::size_t colour = 0;  // the curve's place in the legend
    GraphSegment swatch;
    PlacedText name;
    bool operator==(const LegendEntry&) const = default;
};

// The plot of one unit's curves: framed, with the values at its grid rows
// from its curves' largest value at the top to their smallest at the bottom,
// and the unit's name above its top-left corner.
struct UnitStrip {
    std::string unit;
    PlotRect frame;
    std::vector<PlacedText> valueLabels;  // top to bottom; none while its curves have no value
    PlacedText unitName;
    bool operator==(const UnitStrip&) const = default;
};

// A curve's lines, in the strip of its unit: broken where it has no value,
// a line of one point where a value stands alone.
struct CurveLines {
    std::size_t colour = 0;
    std::size_t strip = 0;
    std::vector<std::vector<GraphPixel>> lines;
    bool operator==(const CurveLines&) const = default;
};

// Everything the graph of every meter draws, in logical pixels. Each strip's
// frame is outlined in black and filled white, its grid dotted grey; each
// curve's points lie inside its strip's outline.
struct TogetherGraphGeometry {
    std::vector<LegendEntry> legend;  // in the history's order, left to right, then line by line
    std::vector<UnitStrip> strips;    // top to bottom, in the order the units first come in the legend
    std::vector<GraphSegment> gridLines;
    std::vector<PlacedText> timeLabels;  // six under the lowest strip, left to right; none without samples
    std::vector<CurveLines> curves;      // in the legend's order
    bool operator==(const TogetherGraphGeometry&) const = default;
};

// The graph in a client area of width x height pixels (h is the measure's
// line height).
//
// The legend's lines start 8 pixels from the top-left corner, h + 4 apart:
// each entry a swatch 16 pixels long across the middle of its line, its name
// 20 pixels after the swatch's start, 12 pixels to the next entry; an entry
// that would come closer than 8 pixels to the right edge starts a new line.
// The strips, 100 pixels from the left and 40 from the right (as the meter's
// own time graph), stack from h + 2 below the legend to h + 8 above the bottom
// (the time labels hang 6 below the lowest strip), h + 8 apart, equally high
// (the lowest takes what is left over); each strip's unit name stands 2 pixels
// above its left corner. With no curve there is one strip, with no unit name.
//
// Inside a strip (its outline excluded) the oldest time lies on the first
// column and the newest on the last; a strip's largest value on the first row
// and its smallest on the last, all on the middle row when they are equal. The
// time axis is divided in five, each strip's height in up to five (fewer where
// rows would come closer than h + 4): the grid at the divisions, the time
// labels centred under them, the value labels (one alone for equal values)
// right-aligned 3 pixels left of the strip, centred on their rows.
TogetherGraphGeometry LayOutTogetherGraph(int width, int height, const TogetherHistory& history,
                                          const TextMeasure& measure);

// A strip's value label: W and J as the meter's own time graph writes them
// (ValueLabelText: "12.30 mW"), any other unit a plain number with decimals
// by its size ("98.50", "-3.010"), its unit written once, by the strip.
std::string StripValueText(double value, std::string_view unit);

// A value with its unit whatever it is: "12.30 mW", "98.50 %", "0.9850".
std::string CurveValueText(double value, std::string_view unit);

// What a strip is named: its unit, "ratio" for a plain number.
std::string UnitNameText(std::string_view unit);

}  // namespace corvane
