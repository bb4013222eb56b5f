/*
 * Draws the report's three charts as SVG text through SvgChart. Each chart takes its axis ranges
 * from the report's figures and gets tick labels from ValueLabels, TimeLabels or logarithmic
 * ticks. It adds its shapes in drawing order, band or bars before data and mean lines, and ends
 * with Finish. The time trace is thinned by DecimateForPlot to the plot's pixel width.
 */
#include "report/ReportPlots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "report/PlotDecimation.h"
#include "report/SvgChart.h"
#include "report/ValueText.h"

namespace corvane {
namespace {

constexpr int kValueTicks = 6;
constexpr int kTimeTicks = 10;
// A value axis narrower than this part of the mean is labelled as offsets from it.
constexpr double kNarrowAxis = 1e-3;

// A range that is not empty: an empty one is widened around its middle.
ChartRange Widened(double low, double high, double margin) {
    const double span = high - low;
    // Low 10, high 20 and margin 0.05 give 9.5 to 20.5.
    if (span > 0) return ChartRange{low - span * margin, high + span * margin, false};
    const double middle = low;
    // With no span the range is a thousandth of the value's size each way, so readings all 5 give
    // 4.995 to 5.005, and 0 gives a fixed 1e-12 each way.
    const double half = middle != 0 ? std::fabs(middle) * 1e-3 : 1e-12;
    return ChartRange{middle - half, middle + half, false};
}

// The labels of a value axis: the values themselves, or, when the axis is
// too narrow for the scales' digits, their offsets from the mean.
class ValueLabels {
public:
    ValueLabels(ChartRange range, double mean, std::string unit)
        : mean_(mean), unit_(std::move(unit)), offsets_(range.high - range.low < std::fabs(mean) * kNarrowAxis) {}

    std::vector<ChartTick> Ticks(ChartRange range) const {
        std::vector<ChartTick> ticks;
        const double centre = offsets_ ? mean_ : 0.0;
        // In offset mode the ticks are chosen on the range shifted by the mean and placed back at
        // the mean plus the offset, so the labels are round offsets.
        for (const double tick : LinearTicks(range.low - centre, range.high - centre, kValueTicks)) {
            ticks.push_back(ChartTick{centre + tick, Label(tick)});
        }
        return ticks;
    }

    std::string Title(std::string_view what) const {
        if (!offsets_) return std::string(what) + " (" + unit_ + ")";
        return std::string(what) + " \xE2\x88\x92 mean (mean = " + ValueText(mean_, unit_) + ")";
    }

private:
    std::string Label(double tick) const {
        if (!offsets_) return TickValueText(tick, unit_);
        // An offset of exactly 0 is labelled "mean". Others get their sign written before the
        // magnitude.
        if (tick == 0) return "mean";
        return (tick > 0 ? "+" : "\xE2\x88\x92") + TickValueText(std::fabs(tick), unit_);
    }

    double mean_;
    std::string unit_;
    bool offsets_;
};

// The time axis's labels in seconds, minutes or hours by its span, or the reading number.
struct TimeLabels {
    double factor = 1;
    std::string title;

    TimeLabels(const StabilityReport& report, double span) {
        const TimeAxis& axis = report.figures.axis;
        if (!axis.InSeconds()) {
            title = ReadingWord(report.options.unit) + " number";
            return;
        }
        const char* unit = "s";
        // A span of 7200 s or more is shown in hours, from 120 s in minutes, else in seconds. A
        // span of 600 s gives minutes, 0 to 10.
        if (span >= 7200) {
            factor = 3600;
            unit = "h";
        } else if (span >= 120) {
            factor = 60;
            unit = "min";
        }
        title = std::string(axis.kind == TimeAxis::Kind::TimeStamps ? "time since the recording started" : "time") +
                " (" + unit + ")";
    }

    std::vector<ChartTick> Ticks(ChartRange range) const {
        std::vector<ChartTick> ticks;
        // Ticks are made round in the shown unit, then multiplied back so they sit at their place
        // on the axis in seconds.
        for (const double tick : LinearTicks(range.low / factor, range.high / factor, kTimeTicks)) {
            ticks.push_back(ChartTick{tick * factor, NumberText(tick, "%g")});
        }
        return ticks;
    }
};

std::string TracePath(const SvgChart& chart, const std::vector<PlotPoint>& points) {
    std::string path;
    path.reserve(points.size() * 14);
    for (const PlotPoint& point : points) {
        // Each M begins a new subpath, so a gap in the recording leaves the trace open there.
        path += point.startsLine ? 'M' : 'L';
        path += Pixel(chart.X(point.place));
        path += ' ';
        path += Pixel(chart.Y(point.value));
    }
    return path;
}

}  // namespace

std::string TimePlotSvg(const StabilityReport& report) {
    const StabilityFigures& figures = report.figures;
    const SpanFigures& all = figures.overall;
    const std::string& unit = report.options.unit;
    const double twoSigma = 2 * all.standardDeviation;

    const double first = all.start;
    const double last = all.start + all.duration;
    // A run covering no time, one reading or equal stamps, is shown over one tau0 centred on its
    // start.
    const ChartRange x = last > first ? ChartRange{first, last, false}
                                      : ChartRange{first - figures.axis.tau0 / 2, first + figures.axis.tau0 / 2, false};
    const ChartRange y =
        Widened(std::min(all.minimum, all.mean - twoSigma), std::max(all.maximum, all.mean + twoSigma), 0.05);

    SvgChart chart("time", "The reading against time", x, y);
    const ValueLabels values(y, all.mean, unit);
    const TimeLabels times(report, x.high - x.low);
    chart.Axes(times.Ticks(x), times.title, values.Ticks(y), values.Title("reading"));
    chart.Rectangle(chart.X(x.low), chart.Y(all.mean + twoSigma), chart.X(x.high), chart.Y(all.mean - twoSigma),
                    "band");
    const std::vector<PlotPoint> points =
        DecimateForPlot(report.contents.run, figures.axis, static_cast<std::size_t>(SvgChart::PlotWidth()));
    chart.Path(TracePath(chart, points), "data");
    // A path of a lone move draws nothing, so a single reading gets a dot.
    if (points.size() == 1) chart.Dot(chart.X(points[0].place), chart.Y(points[0].value), "dot");
    chart.HorizontalLine(chart.Y(all.mean), "mean");
    chart.Legend(0, "mean " + PreciseValueText(all.mean, unit, all.standardDeviation), "mean");
    chart.Legend(1, "band: mean \xC2\xB1 2\xCF\x83 (\xCF\x83 = " + ValueText(all.standardDeviation, unit) + ")",
                 "band");
    return chart.Finish();
}

std::string AllanPlotSvg(const StabilityReport& report) {
    std::vector<AllanPoint> points;
    for (const AllanPoint& point : report.figures.allan) {
        // Only positive deviations can be placed on a logarithmic axis, so zeros are dropped.
        if (point.deviation > 0) points.push_back(point);
    }
    const std::string& unit = report.options.unit;
    const std::string tauUnit = report.figures.axis.InSeconds() ? "s" : ReadingWord(unit) + "s";
    const std::string title = "Allan deviation";
    if (points.empty()) {
        SvgChart empty("allan", title, ChartRange{1, 10, true}, ChartRange{1, 10, true});
        empty.Axes({}, "\xCF\x84 (" + tauUnit + ")", {}, "Allan deviation (" + unit + ")");
        // No points at all means too few readings; points that are all zero mean the readings
        // never change.
        empty.Message(report.figures.allan.empty() ? "Too few readings for an Allan deviation (it takes at least 4)."
                                                   : "The readings do not change: the Allan deviation is 0.");
        return empty.Finish();
    }

    const auto [lowest, highest] =
        std::minmax_element(points.begin(), points.end(),
                            [](const AllanPoint& a, const AllanPoint& b) { return a.deviation < b.deviation; });
    // Dividing and multiplying by a factor gives margins that are equal on the logarithmic scale.
    const ChartRange x{points.front().tau / 1.25, points.back().tau * 1.25, true};
    const ChartRange y{lowest->deviation / 1.5, highest->deviation * 1.5, true};
    SvgChart chart("allan", title, x, y);

    std::vector<ChartTick> xTicks;
    for (const double tick : LogarithmicTicks(x.low, x.high)) xTicks.push_back(ChartTick{tick, NumberText(tick, "%g")});
    std::vector<ChartTick> yTicks;
    for (const double tick : LogarithmicTicks(y.low, y.high))
        yTicks.push_back(ChartTick{tick, TickValueText(tick, unit)});
    chart.Axes(xTicks, "\xCF\x84 (" + tauUnit + ")", yTicks, "Allan deviation (" + unit + ")");

    std::string path;
    for (const AllanPoint& point : points) {
        path += path.empty() ? 'M' : 'L';
        path += Pixel(chart.X(point.tau)) + " " + Pixel(chart.Y(point.deviation));
    }
    chart.Path(path, "allan");
    for (const AllanPoint& point : points) chart.Dot(chart.X(point.tau), chart.Y(point.deviation), "dot");
    return chart.Finish();
}

std::string DistributionPlotSvg(const StabilityReport& report) {
    const Histogram& histogram = report.figures.histogram;
    const SpanFigures& all = report.figures.overall;
    const std::string& unit = report.options.unit;
    const double sigma = all.standardDeviation;

    const ChartRange x =
        Widened(std::min(histogram.low, all.mean - sigma), std::max(histogram.high, all.mean + sigma), 0.02);
    // With no bins the count axis still runs to 1.1.
    const std::size_t most =
        histogram.counts.empty() ? 1 : *std::max_element(histogram.counts.begin(), histogram.counts.end());
    const ChartRange y{0, static_cast<double>(most) * 1.1, false};
    SvgChart chart("distribution", "How the readings spread", x, y);

    const ValueLabels values(x, all.mean, unit);
    std::vector<ChartTick> yTicks;
    for (const double tick : LinearTicks(y.low, y.high, kValueTicks)) {
        // Counts are whole numbers, so fractional ticks such as 0.5 are dropped.
        if (tick == std::floor(tick)) yTicks.push_back(ChartTick{tick, NumberText(tick, "%.0f")});
    }
    chart.Axes(values.Ticks(x), values.Title("reading"), yTicks, "readings");

    // A single bin without width, every reading equal, is drawn over the middle third of the axis
    // instead of at zero width.
    const bool oneBin = histogram.counts.size() == 1 && !(histogram.high > histogram.low);
    for (std::size_t bin = 0; bin < histogram.counts.size(); ++bin) {
        const double left = oneBin ? x.low + (x.high - x.low) / 3 : histogram.Edge(bin);
        const double right = oneBin ? x.high - (x.high - x.low) / 3 : histogram.Edge(bin + 1);
        chart.Rectangle(chart.X(left), chart.Y(static_cast<double>(histogram.counts[bin])), chart.X(right), chart.Y(0),
                        "bar");
    }
    chart.VerticalLine(chart.X(all.mean), "mean");
    // With σ of 0 the lines would lie on the mean, so they are left out.
    if (sigma > 0) {
        chart.VerticalLine(chart.X(all.mean - sigma), "sigma");
        chart.VerticalLine(chart.X(all.mean + sigma), "sigma");
    }
    chart.Legend(0, "mean " + PreciseValueText(all.mean, unit, all.standardDeviation), "mean");
    chart.Legend(1, "mean \xC2\xB1 \xCF\x83 (\xCF\x83 = " + ValueText(sigma, unit) + ")", "sigma");
    chart.Legend(2, std::to_string(histogram.counts.size()) + " bins", "plain");
    return chart.Finish();
}

}  // namespace corvane
