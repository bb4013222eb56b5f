#include "presentation/TimeGraphGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/ClassicLocaleFormat.h"
#include "presentation/ValueLabel.h"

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
    // No column, or no row below the top line, to draw on.
    if (data.points.size() < 2 || plot.Width() < 1 || plot.Height() < 2) return curve;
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
        if (x < plot.left) x = plot.left;
        y = scale.Y(point.value);
        if (y <= plot.top) y = plot.top + 1;
        if (y >= plot.bottom) y = plot.bottom - 1;
        curve.push_back({x, y});
    }
    return curve;
}

// A column of the curve while its runs are made: the rows of its own points,
// the row where the line comes in from the left and the one it leaves by.
struct CurveColumn {
    int x = 0;
    int enter = 0;
    int leave = 0;
    int top = 0;
    int bottom = 0;

    void Reach(int y) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// numerator / denominator rounded to the nearest, halves away from zero;
// the denominator is positive.
int RoundedQuotient(long long numerator, long long denominator) {
    const long long twice = 2 * (numerator < 0 ? -numerator : numerator) + denominator;
    const long long magnitude = twice / (2 * denominator);
    return static_cast<int>(numerator < 0 ? -magnitude : magnitude);
}

std::vector<CurveColumn> ColumnsOf(const std::vector<GraphPixel>& points) {
    std::vector<CurveColumn> columns;
    for (const GraphPixel& point : points) {
        if (!columns.empty() && columns.back().x == point.x) {
            columns.back().leave = point.y;
            columns.back().Reach(point.y);
        } else {
            columns.push_back({point.x, point.y, point.y, point.y, point.y});
        }
    }
    return columns;
}

// Adds the columns with no point of their own between two that have, on the
// straight line from the one's last point to the other's first.
void AddColumnsBetween(std::vector<CurveColumn>& columns, const CurveColumn& from, const CurveColumn& to) {
    const int width = to.x - from.x;
    for (int x = from.x + 1; x < to.x; ++x) {
        const int y = from.leave + RoundedQuotient(static_cast<long long>(to.enter - from.leave) * (x - from.x), width);
        columns.push_back({x, y, y, y, y});
    }
}

// Joins neighbouring columns: the rows strictly between the left one's
// leaving row and the right one's entering row are shared out, the smaller
// half next to the left.
void Join(CurveColumn& left, CurveColumn& right) {
    const int rise = right.enter - left.leave;
    const int between = std::abs(rise) - 1;
    if (between <= 0) return;
    const int direction = Sign(rise);
    const int leftShare = between / 2;
    left.Reach(left.leave + direction * leftShare);
    right.Reach(right.enter - direction * (between - leftShare));
}

// The changed columns' areas, neighbours merged: for each column, the rows
// of its run on screen and of its next run.
std::vector<PlotRect> ChangedColumns(const std::vector<GraphRun>& shown, const std::vector<GraphRun>& next) {
    std::vector<PlotRect> areas;
    if (shown == next) return areas;
    const auto runAt = [](const std::vector<GraphRun>& runs, int x) -> const GraphRun* {
        if (runs.empty() || x < runs.front().x || x > runs.back().x) return nullptr;
        return &runs[static_cast<std::size_t>(x - runs.front().x)];
    };
    const auto firstX = [](const std::vector<GraphRun>& runs) {
        return runs.empty() ? std::numeric_limits<int>::max() : runs.front().x;
    };
    const auto lastX = [](const std::vector<GraphRun>& runs) {
        return runs.empty() ? std::numeric_limits<int>::min() : runs.back().x;
    };
    const int last = std::max(lastX(shown), lastX(next));
    for (int x = std::min(firstX(shown), firstX(next)); x <= last; ++x) {
        const GraphRun* before = runAt(shown, x);
        const GraphRun* after = runAt(next, x);
        if (before != nullptr && after != nullptr && *before == *after) continue;
        if (before == nullptr && after == nullptr) continue;
        PlotRect area{x, std::numeric_limits<int>::max(), x + 1, std::numeric_limits<int>::min()};
        for (const GraphRun* run : {before, after}) {
            if (run == nullptr) continue;
            area.top = std::min(area.top, run->top);
            area.bottom = std::max(area.bottom, run->bottom + 1);
        }
        if (!areas.empty() && areas.back().right == x) {
            areas.back().right = x + 1;
            areas.back().top = std::min(areas.back().top, area.top);
            areas.back().bottom = std::max(areas.back().bottom, area.bottom);
        } else {
            areas.push_back(area);
        }
    }
    if (areas.size() > kMostCurveAreas) {
        PlotRect all = areas.front();
        for (const PlotRect& area : areas) {
            all.top = std::min(all.top, area.top);
            all.bottom = std::max(all.bottom, area.bottom);
        }
        all.right = areas.back().right;
        areas.assign(1, all);
    }
    return areas;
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
    geometry.curveRuns = CurveRuns(geometry.curve);
    geometry.timeLabels = TimeLabels(plot, data);
    geometry.valueLabels = ValueLabels(plot, data);
    return geometry;
}

std::vector<GraphRun> CurveRuns(const std::vector<GraphPixel>& points) {
    const std::vector<CurveColumn> withPoints = ColumnsOf(points);
    std::vector<CurveColumn> columns;
    for (std::size_t i = 0; i < withPoints.size(); ++i) {
        if (i > 0) AddColumnsBetween(columns, withPoints[i - 1], withPoints[i]);
        columns.push_back(withPoints[i]);
    }
    for (std::size_t i = 1; i < columns.size(); ++i) Join(columns[i - 1], columns[i]);
    std::vector<GraphRun> runs;
    runs.reserve(columns.size());
    for (const CurveColumn& column : columns) runs.push_back({column.x, column.top, column.bottom});
    return runs;
}

TimeGraphChange CompareTimeGraphs(const TimeGraphGeometry& shown, const TimeGraphGeometry& next) {
    TimeGraphChange change;
    if (shown.frame != next.frame || shown.gridLines != next.gridLines) {
        change.whole = true;
        return change;
    }
    change.curveAreas = ChangedColumns(shown.curveRuns, next.curveRuns);
    change.timeLabels = shown.timeLabels != next.timeLabels;
    change.valueLabels = shown.valueLabels != next.valueLabels;
    return change;
}

GraphPixel LabelTopLeft(const GraphLabel& label, int width, int height) {
    switch (label.placement) {
        case LabelPlacement::TopCentre: return {label.anchor.x - width / 2, label.anchor.y};
        case LabelPlacement::RightMiddle: return {label.anchor.x - width, label.anchor.y - height / 2};
    }
    return label.anchor;
}

}  // namespace corvane
