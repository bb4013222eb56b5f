/*
 * Lays out a graph of several curves over shared sample times, with one stacked strip per distinct
 * unit and a legend of curve names above the strips. LayOutTogetherGraph works in order. The
 * legend comes first, because its line count sets where the strips begin. Then come the strips,
 * each strip's value extremes, scale, grid and value labels, the time labels under the lowest
 * strip, and last each curve, split into lines at its missing values. StripScale maps times and
 * values to pixels inside a strip's outline.
 */
#include "presentation/TogetherGraphGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/ClassicLocaleFormat.h"
#include "measure/ScaleTable.h"
#include "presentation/ValueLabel.h"

namespace corvane {

namespace {

constexpr int kLegendMargin = 8;  // around the legend, from the client's edges
constexpr int kSwatchLength = 16;
constexpr int kNameOffset = 20;    // from a swatch's start to its name
constexpr int kEntrySpacing = 12;  // from a name's end to the next swatch
constexpr int kLeftMargin = 100;
constexpr int kRightMargin = 40;
constexpr int kTimeLabelGap = 6;   // between the lowest strip and the time labels
constexpr int kValueLabelGap = 3;  // between the value labels and a strip's left edge
constexpr int kUnitNameGap = 2;    // between a unit's name and its strip
constexpr int kDivisions = 5;

// A value's row or a time's column: first + steps * fraction, rounded.
int Along(int first, int steps, double fraction) {
    // lround rounds halves away from zero. For example, Along(51, 99, 0.5) is 51 + lround(49.5) =
    // 101.
    return first + static_cast<int>(std::lround(static_cast<double>(steps) * fraction));
}

// The smallest and largest of the values of a unit's curves, if any.
struct Extremes {
    double min = 0.0;
    double max = 0.0;
    bool any = false;

    // The first value sets both ends, because the zero defaults are not real values.
    void Take(double value) {
        min = any ? std::min(min, value) : value;
        max = any ? std::max(max, value) : value;
        any = true;
    }
};

// Where a strip's values and the shared times go, inside the strip's outline.
class StripScale {
public:
    // Columns and rows leave out the one-pixel outline on each side. A frame 102 wide gives 100
    // columns, and X maps the first time to left+1 and the last to left+100.
    StripScale(const PlotRect& frame, const Extremes& extremes, double firstTime, double lastTime)
        : frame_(frame), extremes_(extremes), firstTime_(firstTime), lastTime_(lastTime) {}

    int Columns() const { return frame_.Width() - 2; }
    int Rows() const { return frame_.Height() - 2; }
    bool Flat() const { return extremes_.max == extremes_.min; }

    int X(double time) const {
        const double span = lastTime_ - firstTime_;
        // When all times are equal, or there is one time, the span is 0 and every point goes to
        // the first inner column.
        return Along(frame_.left + 1, Columns() - 1, span > 0.0 ? (time - firstTime_) / span : 0.0);
    }
    int Y(double value) const {
        // A strip whose values are all equal, or that has none (both extremes stay 0), draws on
        // its middle row.
        if (Flat()) return frame_.top + frame_.Height() / 2;
        // The maximum goes to the top inner row and the minimum to the bottom one. With 100 rows,
        // max 10, min 0 and value 5, this gives top+1 + lround(49.5) = top+51.
        return Along(frame_.top + 1, Rows() - 1, (extremes_.max - value) / (extremes_.max - extremes_.min));
    }
    // The row of the k-th of `divisions` steps down from the top.
    int DivisionRow(int k, int divisions) const {
        return Along(frame_.top + 1, Rows() - 1, static_cast<double>(k) / divisions);
    }
    int DivisionColumn(int k) const {
        return Along(frame_.left + 1, Columns() - 1, static_cast<double>(k) / kDivisions);
    }

private:
    PlotRect frame_;
    Extremes extremes_;
    double firstTime_;
    double lastTime_;
};

// The units in the order they first come among the curves.
std::vector<std::string> UnitsOf(const std::vector<CurveHistory>& curves) {
    std::vector<std::string> units;
    for (const CurveHistory& curve : curves) {
        // The linear search keeps first-seen order and skips repeats.
        if (std::find(units.begin(), units.end(), curve.unit) == units.end()) units.push_back(curve.unit);
    }
    return units;
}

std::size_t StripOf(const std::vector<std::string>& units, const std::string& unit) {
    // Every curve's unit is in the list built by UnitsOf, so the result is a valid strip index for
    // any curve.
    return static_cast<std::size_t>(std::find(units.begin(), units.end(), unit) - units.begin());
}

// The legend's entries; returns the number of its lines.
int LayOutLegend(TogetherGraphGeometry& geometry, int width, const TogetherHistory& history,
                 const TextMeasure& measure) {
    // Entries flow left to right and wrap when the next one would pass the right margin. An entry
    // at the start of a line never wraps, so one wider than the client stays alone on its line.
    // Lines are measure.height + 4 apart.
    int x = kLegendMargin;
    int y = kLegendMargin;
    int lines = 0;
    for (std::size_t i = 0; i < history.Curves().size(); ++i) {
        const std::string& name = history.Curves()[i].name;
        const int entryWidth = kNameOffset + measure.width(name);
        if (lines == 0) {
            lines = 1;
        } else if (x > kLegendMargin && x + entryWidth > width - kLegendMargin) {
            x = kLegendMargin;
            y += measure.height + 4;
            ++lines;
        }
        const int middle = y + measure.height / 2;
        // The swatch is a horizontal segment at the text's mid-height, 16 pixels long with both
        // ends drawn.
        geometry.legend.push_back({i, {{x, middle}, {x + kSwatchLength - 1, middle}}, {name, {x + kNameOffset, y}}});
        x += entryWidth + kEntrySpacing;
    }
    return lines;
}

// The strips' frames and unit names, top to bottom.
void LayOutStrips(TogetherGraphGeometry& geometry, int width, int height, int legendLines,
                  const std::vector<std::string>& units, const TextMeasure& measure) {
    const int h = measure.height;
    // Strips start below the legend lines, leaving room for the first strip's unit name above it.
    const int top = kLegendMargin + legendLines * (h + 4) + h + kUnitNameGap;
    // The height of one text line plus 8 is kept free at the bottom for the time labels.
    const int bottom = height - (h + 8);
    const int gap = h + 8;
    // With no curves, one strip without a unit is still laid out. This keeps strips and scales
    // non-empty for the back() calls further down.
    const int count = std::max(1, static_cast<int>(units.size()));
    // For example, with top 50, bottom 450, gap 20 and three units, (400 - 40) / 3 = 120 rows per
    // strip.
    const int stripHeight = (bottom - top - (count - 1) * gap) / count;
    for (int k = 0; k < count; ++k) {
        const int stripTop = top + k * (stripHeight + gap);
        UnitStrip strip;
        // The last strip stretches to bottom and takes the remainder of the division.
        strip.frame = {kLeftMargin, stripTop, width - kRightMargin, k + 1 == count ? bottom : stripTop + stripHeight};
        if (!units.empty()) {
            strip.unit = units[static_cast<std::size_t>(k)];
            strip.unitName = {UnitNameText(strip.unit), {kLeftMargin, stripTop - kUnitNameGap - h}};
        }
        geometry.strips.push_back(std::move(strip));
    }
}

void AddGrid(TogetherGraphGeometry& geometry, const StripScale& scale, const PlotRect& frame, int divisions) {
    for (int k = 1; k < kDivisions; ++k) {
        const int x = scale.DivisionColumn(k);
        // The lines stay on the inner pixels, clear of the outline, ending on the last inner row
        // at bottom - 2 and the last inner column at right - 2.
        geometry.gridLines.push_back({{x, frame.top + 1}, {x, frame.bottom - 2}});
    }
    for (int k = 1; k < divisions; ++k) {
        const int y = scale.DivisionRow(k, divisions);
        geometry.gridLines.push_back({{frame.left + 1, y}, {frame.right - 2, y}});
    }
}

void AddValueLabels(UnitStrip& strip, const StripScale& scale, const Extremes& extremes, int divisions,
                    const TextMeasure& measure) {
    if (!extremes.any) return;
    const auto add = [&](double value, int row) {
        std::string text = StripValueText(value, strip.unit);
        const int textWidth = measure.width(text);
        strip.valueLabels.push_back(
            {std::move(text), {strip.frame.left - kValueLabelGap - textWidth, row - measure.height / 2}});
    };
    // A flat strip gets a single label, on its middle row.
    if (scale.Flat()) {
        add(extremes.max, scale.Y(extremes.max));
        return;
    }
    for (int k = 0; k <= divisions; ++k) {
        // With max 10, min 0 and 5 divisions, the labels read 10, 8, 6, 4, 2 and 0 from top to
        // bottom.
        add(extremes.max - (extremes.max - extremes.min) * k / divisions, scale.DivisionRow(k, divisions));
    }
}

std::vector<std::vector<GraphPixel>> LinesOf(const CurveHistory& curve, const std::vector<double>& times,
                                             const StripScale& scale) {
    std::vector<std::vector<GraphPixel>> lines;
    bool inLine = false;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Expects curve.values to hold one entry per time, at the same position.
        const std::optional<double>& value = curve.values[i];
        // A missing value ends the current line, and the next present value opens a new one, so
        // gaps are not bridged. Values 1, none, 2, 3 give the lines [p0] and [p2, p3].
        if (!value) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.emplace_back();
        inLine = true;
        lines.back().push_back({scale.X(times[i]), scale.Y(*value)});
    }
    return lines;
}

std::string TimeText(double seconds) {
    std::string text;
    FormatInClassicLocale(text, "%.1f", seconds);
    return text;
}

void AddTimeLabels(TogetherGraphGeometry& geometry, const StripScale& lowest, const PlotRect& frame,
                   const std::vector<double>& times, const TextMeasure& measure) {
    if (times.empty()) return;
    const double first = times.front();
    const double last = times.back();
    for (int k = 0; k <= kDivisions; ++k) {
        std::string text = TimeText(first + (last - first) * k / kDivisions);
        // Centres each label on its division column of the lowest strip.
        const int x = lowest.DivisionColumn(k) - measure.width(text) / 2;
        geometry.timeLabels.push_back({std::move(text), {x, frame.bottom + kTimeLabelGap}});
    }
}

}  // namespace

TogetherGraphGeometry LayOutTogetherGraph(int width, int height, const TogetherHistory& history,
                                          const TextMeasure& measure) {
    TogetherGraphGeometry geometry;
    const int legendLines = LayOutLegend(geometry, width, history, measure);
    const std::vector<std::string> units = UnitsOf(history.Curves());
    LayOutStrips(geometry, width, height, legendLines, units, measure);

    const std::vector<double>& times = history.Times();
    const double firstTime = times.empty() ? 0.0 : times.front();
    const double lastTime = times.empty() ? 0.0 : times.back();
    std::vector<Extremes> extremes(geometry.strips.size());
    for (const CurveHistory& curve : history.Curves()) {
        for (const std::optional<double>& value : curve.values) {
            if (value) extremes[StripOf(units, curve.unit)].Take(*value);
        }
    }
    std::vector<StripScale> scales;
    for (std::size_t s = 0; s < geometry.strips.size(); ++s) {
        UnitStrip& strip = geometry.strips[s];
        scales.emplace_back(strip.frame, extremes[s], firstTime, lastTime);
        // The number of divisions is as many text lines as fit, between 1 and 5. A strip 100 high
        // with text 16 high gives 100/20 = 5, and one 45 high gives 2.
        const int divisions = std::clamp(strip.frame.Height() / (measure.height + 4), 1, kDivisions);
        AddGrid(geometry, scales.back(), strip.frame, divisions);
        AddValueLabels(strip, scales.back(), extremes[s], divisions, measure);
    }
    // Time labels use the lowest strip's scale and frame. Every strip shares the same columns,
    // because the frames are equally wide.
    AddTimeLabels(geometry, scales.back(), geometry.strips.back().frame, times, measure);

    for (std::size_t i = 0; i < history.Curves().size(); ++i) {
        const CurveHistory& curve = history.Curves()[i];
        const std::size_t strip = StripOf(units, curve.unit);
        const StripScale& scale = scales[strip];
        // No row or column inside the outline to draw on.
        if (scale.Rows() < 1 || scale.Columns() < 1) continue;
        // Each entry carries its index in history.Curves() and its strip index, because skipped
        // curves shift positions in geometry.curves away from i.
        geometry.curves.push_back({i, strip, LinesOf(curve, times, scale)});
    }
    return geometry;
}

std::string StripValueText(double value, std::string_view unit) {
    // Any unit other than W and J is formatted from the magnitude, and a minus sign is added
    // afterwards when needed.
    if (unit == "W" || unit == "J") return ValueLabelText(value, unit);
    std::string text;
    ScaleTable::FormatByMagnitude(text, std::fabs(value));
    // A negative value that rounds to zero is written as zero.
    const bool nonZero = text.find_first_of("123456789") != std::string::npos;
    return value < 0.0 && nonZero ? "-" + text : text;
}

std::string CurveValueText(double value, std::string_view unit) {
    std::string text = StripValueText(value, unit);
    // Any other non-empty unit is appended after a space. The empty unit, named "ratio" on its
    // strip, gets no suffix.
    if (unit == "W" || unit == "J" || unit.empty()) return text;
    return text + " " + std::string(unit);
}

std::string UnitNameText(std::string_view unit) { return unit.empty() ? "ratio" : std::string(unit); }

}  // namespace corvane
