#include "ui/TimeGraphGeometry.h"

#include <cmath>
#include <limits>

#include "base/ClassicLocaleFormat.h"
#include "ui/ValueLabel.h"

namespace corvane {

namespace {

constexpr int kLeftMargin = 100;
constexpr int kTopMargin = 50;
constexpr int kRightMargin = 40;
constexpr int kBottomMargin = 20;
constexpr int kGridDivisions = 5;
constexpr int kTimeLabelGap = 6;   // between the frame's bottom and the time labels
constexpr int kValueLabelGap = 3;  // between the value labels and the frame's left edge

// Truncation toward zero that cannot overflow: a value beyond the int range
// gives its end, not a wild number. Not a number gives 0.
int TruncToPixel(float value) {
    if (std::isnan(value)) return 0;
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    if (value >= kLimit) return std::numeric_limits<int>::max();
    if (value <= -kLimit) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int Sign(int value) { return (value > 0) - (value < 0); }

// An axis-aligned line from `from` to just before `to`, both ends drawn; a
// line of no length draws nothing.
void AddLineUpTo(std::vector<GraphSegment>& lines, GraphPixel from, GraphPixel to) {
    if (from == to) return;
    const GraphPixel last{to.x - Sign(to.x - from.x), to.y - Sign(to.y - from.y)};
    lines.push_back({from, last});
}

std::vector<GraphSegment> GridLines(const PlotRect& plot) {
    const int dx = plot.Width() / kGridDivisions;
    const int dy = plot.Height() / kGridDivisions;
    std::vector<GraphSegment> lines;
    for (int k = 1; k < kGridDivisions; ++k) {
        const int x = plot.left + k * dx;
        AddLineUpTo(lines, {x, plot.bottom - 1}, {x, plot.top});
    }
    for (int k = 1; k < kGridDivisions; ++k) {
        const int y = plot.top + k * dy;
        AddLineUpTo(lines, {plot.left, y}, {plot.right - 1, y});
    }
    return lines;
}

// Where the curve's points go: time from the first point at the left edge to
// the last at the right, value from valueMin at the bottom to valueMax at
// the top.
class CurveScale {
public:
    CurveScale(const PlotRect& plot, const TimeGraphData& data)
        : plot_(plot),
          valueMin_(data.valueMin),
          valueSpan_(data.valueMax - data.valueMin),
          flat_(data.valueMax == data.valueMin),
          timeStart_(data.points.front().time),
          timeSpan_(data.points.back().time - data.points.front().time) {}

    int X(float time) const {
        // Points that all share one time stay on the left edge.
        const float fraction = timeSpan_ != 0.0f ? (time - timeStart_) / timeSpan_ : 0.0f;
        return TruncToPixel(static_cast<float>(plot_.left) + static_cast<float>(plot_.Width()) * fraction);
    }

    int Y(float value) const {
        if (flat_) return plot_.top + plot_.Height() / 2;
        return TruncToPixel(static_cast<float>(plot_.bottom - 1) -
                            static_cast<float>(plot_.Height()) * ((value - valueMin_) / valueSpan_));
    }

private:
    PlotRect plot_;
    float valueMin_;
    float valueSpan_;
    bool flat_;
    float timeStart_;
    float timeSpan_;
};

std::vector<GraphPixel> Curve(const PlotRect& plot, const TimeGraphData& data) {
    std::vector<GraphPixel> curve;
    if (data.points.size() < 2) return curve;
    const CurveScale scale(plot, data);
    curve.reserve(data.points.size());

    // The first point may sit on the frame's top line; the others stay inside it.
    int y = scale.Y(data.points.front().value);
    if (y <= plot.top) y = plot.top;
    if (y >= plot.bottom) y = plot.bottom - 1;
    curve.push_back({plot.left, y});

    for (const GraphPoint& point : data.points.subspan(1)) {
        int x = scale.X(point.time);
        if (x > plot.right - 1) x = plot.right - 1;
        y = scale.Y(point.value);
        if (y <= plot.top) y = plot.top + 1;
        if (y >= plot.bottom) y = plot.bottom - 1;
        curve.push_back({x, y});
    }
    return curve;
}

std::string TimeText(float seconds) {
    std::string text;
    FormatInClassicLocale(text, "%.1f", seconds);
    return text;
}

std::vector<GraphLabel> TimeLabels(const PlotRect& plot, const TimeGraphData& data) {
    const float first = data.points.front().time;
    const float last = data.points.back().time;
    const int top = plot.bottom + kTimeLabelGap;
    const int dx = plot.Width() / kGridDivisions;
    std::vector<GraphLabel> labels;
    labels.push_back({TimeText(first), {plot.left, top}, LabelPlacement::TopCentre});
    for (int k = 1; k < kGridDivisions; ++k) {
        const float time = first + static_cast<float>(k) * (last - first) / static_cast<float>(kGridDivisions);
        labels.push_back({TimeText(time), {plot.left + k * dx, top}, LabelPlacement::TopCentre});
    }
    labels.push_back({TimeText(last), {plot.right, top}, LabelPlacement::TopCentre});
    return labels;
}

std::vector<GraphLabel> ValueLabels(const PlotRect& plot, const TimeGraphData& data) {
    const int right = plot.left - kValueLabelGap;
    const int dy = plot.Height() / kGridDivisions;
    std::vector<GraphLabel> labels;
    labels.push_back({ValueLabelText(data.valueMax, data.unitText), {right, plot.top}, LabelPlacement::RightMiddle});
    for (int k = 1; k < kGridDivisions; ++k) {
        const float value = data.valueMax - static_cast<float>(k) * (data.valueMax - data.valueMin) /
                                                static_cast<float>(kGridDivisions);
        labels.push_back(
            {ValueLabelText(value, data.unitText), {right, plot.top + k * dy}, LabelPlacement::RightMiddle});
    }
    labels.push_back({ValueLabelText(data.valueMin, data.unitText), {right, plot.bottom}, LabelPlacement::RightMiddle});
    return labels;
}

}  // namespace

PlotRect PlotRectFor(int clientWidth, int clientHeight) {
    return {kLeftMargin, kTopMargin, clientWidth - kRightMargin, clientHeight - kBottomMargin};
}

TimeGraphGeometry LayOutTimeGraph(const PlotRect& plot, const TimeGraphData& data) {
    TimeGraphGeometry geometry;
    geometry.frame = plot;
    geometry.gridLines = GridLines(plot);
    if (data.points.empty()) return geometry;
    geometry.curve = Curve(plot, data);
    geometry.timeLabels = TimeLabels(plot, data);
    geometry.valueLabels = ValueLabels(plot, data);
    return geometry;
}

GraphPixel LabelTopLeft(const GraphLabel& label, int width, int height) {
    switch (label.placement) {
        case LabelPlacement::TopCentre: return {label.anchor.x - width / 2, label.anchor.y};
        case LabelPlacement::RightMiddle: return {label.anchor.x - width, label.anchor.y - height / 2};
    }
    return label.anchor;
}

}  // namespace corvane
