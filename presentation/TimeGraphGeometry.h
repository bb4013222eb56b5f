#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "presentation/PlotRect.h"

namespace corvane {

// One stored reading of a time graph.
struct GraphPoint {
    float time = 0.0f;   // seconds since the graph was last reset
    float value = 0.0f;  // the reading, in watts or joules
    bool operator==(const GraphPoint&) const = default;
};

// A pixel of the graph's client area, from its top-left corner.
struct GraphPixel {
    int x = 0;
    int y = 0;
    bool operator==(const GraphPixel&) const = default;
};

// A straight line whose both ends are drawn.
struct GraphSegment {
    GraphPixel first;
    GraphPixel last;
    bool operator==(const GraphSegment&) const = default;
};

// The curve's pixels in one column: from top to bottom, both drawn.
struct GraphRun {
    int x = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const GraphRun&) const = default;
};

// How a label sits on its anchor.
enum class LabelPlacement {
    TopCentre,    // top edge at the anchor, centred on it: time labels under the plot
    RightMiddle,  // right edge at the anchor, centred on it vertically: value labels
};

// One text of the graph (8-bit, the micro prefix is the byte 0xB5).
struct GraphLabel {
    std::string text;
    GraphPixel anchor;
    LabelPlacement placement = LabelPlacement::TopCentre;
    bool operator==(const GraphLabel&) const = default;
};

// What a time graph shows: its points (oldest first, times not decreasing),
// the values at the plot's top and bottom edges and the unit letter appended
// to every value label.
struct TimeGraphData {
    std::span<const GraphPoint> points;
    float valueMax = 1.0f;
    float valueMin = 0.0f;
    std::string unitText = "W";
};

// Everything a painter draws, in logical pixels. The frame is outlined in
// black and filled white; the grid is dotted grey; the curve is the blue
// line through its points, drawn as one vertical run per pixel column.
// Curve and labels are empty when the graph has no points; every point and
// run lies inside the frame (its outline included).
struct TimeGraphGeometry {
    PlotRect frame;
    std::vector<GraphSegment> gridLines;  // four vertical, then four horizontal
    std::vector<GraphPixel> curve;        // empty, or two points and more
    std::vector<GraphRun> curveRuns;      // one per column from the first point's to the last one's
    std::vector<GraphLabel> timeLabels;   // six, left to right
    std::vector<GraphLabel> valueLabels;  // six, top to bottom
    bool operator==(const TimeGraphGeometry&) const = default;
};

// Fixed margins whatever the size: 100 pixels on the left, 50 at the top, 40
// on the right and 20 at the bottom. A client narrower than 140 pixels gives a
// plot whose right edge lies left of its left edge; it is drawn as it is.
PlotRect PlotRectFor(int clientWidth, int clientHeight);

// The time runs from the oldest point at the left edge to the newest at the
// right (clamped onto the last column inside the frame); the value from
// valueMin at the bottom to valueMax at the top, a value beyond the range
// drawn on the top or bottom inner line. With valueMax equal to valueMin the
// whole curve lies on the middle line. A plot less than one pixel wide or
// two high has no curve.
TimeGraphGeometry LayOutTimeGraph(const PlotRect& plot, const TimeGraphData& data);

// The pixel columns of a line through the points (x never decreasing): each
// column from its lowest to its highest point, joined to the next column
// with a point by a straight line; of the rows between one column's last
// point and the next column's first, the nearer half (the smaller half when
// they are odd) belongs to the left column, the rest to the right one.
std::vector<GraphRun> CurveRuns(const std::vector<GraphPixel>& points);

// What differs between the graph on screen and the next one: everything
// (the frame or the grid moved), or the curve's changed columns and which
// labels changed.
struct TimeGraphChange {
    bool whole = false;
    std::vector<PlotRect> curveAreas;  // left to right; the old and the new run of each changed column
    bool timeLabels = false;
    bool valueLabels = false;
    bool None() const { return !whole && curveAreas.empty() && !timeLabels && !valueLabels; }
};

// Neighbouring changed columns make one area, as high as all their runs;
// more than kMostCurveAreas of them make one area around them all.
inline constexpr std::size_t kMostCurveAreas = 8;
TimeGraphChange CompareTimeGraphs(const TimeGraphGeometry& shown, const TimeGraphGeometry& next);

// The top-left corner of a label measured as width x height pixels.
GraphPixel LabelTopLeft(const GraphLabel& label, int width, int height);

}  // namespace corvane
