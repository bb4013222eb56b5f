/*
 * Turns float readings into a binned tally, lays the tally out as pixel rectangles and texts, and
 * works out what a new picture changes on screen. TallyReadings sorts the finite readings once and
 * passes them to GridFor. GridFor picks one centred bin, an even grid from the rule width or, for
 * readings that come in whole steps, a step-aligned grid from GridOnSteps. DrawDistribution places
 * bars, lines and labels through ValueAxis and CountScaleFor. CompareDistributionPictures compares
 * two such pictures item by item, so that only what differs needs repainting.
 */
#include "presentation/Distribution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "measure/ScaleTable.h"
#include "presentation/ValueLabel.h"

namespace corvane {

namespace {

// Reading counts for the three fixed spans; a statistics run is bounded by the history's capacity
// instead.
constexpr std::size_t kLast100 = 100;
constexpr std::size_t kLast1000 = 1000;
constexpr std::size_t kLast10000 = 10000;

// A single value's bin: this share of its size, or this width around 0.
constexpr double kSingleBinShare = 0.01;
constexpr double kSingleBinAtZero = 1e-12;

// Gaps between readings that are whole steps within this share of a step
// (a decimal step read into single precision is off by far less).
constexpr double kStepTolerance = 0.05;

constexpr int kBarWidthWithGap = 4;
constexpr int kValueLabelCount = 5;
constexpr int kCountIntervals = 4;
constexpr int kLabelGap = 4;
constexpr int kSummaryInset = 4;

// Bins of equal width starting at low, copied unchanged into a Distribution.
struct BinGrid {
    double low = 0.0;
    double width = 0.0;
    int count = 0;
};

// Drops NaN and infinities, so they never reach the mean, sigma or bins; Quantile, ReadingStep and
// GridFor all rely on the ascending order.
std::vector<double> SortedFiniteReadings(std::span<const float> readings) {
    std::vector<double> sorted;
    sorted.reserve(readings.size());
    for (const float reading : readings) {
        if (std::isfinite(reading)) sorted.push_back(reading);
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Linear interpolation between the two nearest ranks.
double Quantile(const std::vector<double>& sorted, double share) {
    // Needs at least one reading. Example: four readings and share 0.75 give position 2.25, a
    // quarter of the way from sorted[2] to sorted[3]; the min keeps above in range on the last
    // rank.
    const double position = share * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (position - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

// The bin width of the rule for readings that are not all equal.
double RuleWidth(const std::vector<double>& sorted) {
    const double n = static_cast<double>(sorted.size());
    const double range = sorted.back() - sorted.front();
    const double quartileRange = Quantile(sorted, 0.75) - Quantile(sorted, 0.25);
    // Example: 1000 readings with range 20 and quartiles 2 apart give a rule width of 2 * 2 / 10 =
    // 0.4, so ceil(50) = 50 bins; coinciding quartiles give ceil(sqrt(1000)) = 32 bins.
    const double bins =
        quartileRange > 0.0 ? std::ceil(range / (2.0 * quartileRange / std::cbrt(n))) : std::ceil(std::sqrt(n));
    // The width is the range over a whole bin count, so the bins cover the range exactly; a rule
    // asking for 5 bins gets range / 10.
    return range / std::clamp(bins, static_cast<double>(kMinimumBins), static_cast<double>(kMaximumBins));
}

// The step every gap between neighbouring distinct readings is a whole
// number of, when there is one: about the smallest gap, taken over the whole
// range, as the readings' own rounding blurs a single gap most.
std::optional<double> ReadingStep(const std::vector<double>& sorted) {
    // Gaps between equal readings are skipped; GridFor has ruled out all-equal readings, so
    // smallest ends finite.
    double smallest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const double gap = sorted[i] - sorted[i - 1];
        if (gap > 0.0) smallest = std::min(smallest, gap);
    }
    // Each gap, zero included, must lie within kStepTolerance of a whole number of smallest gaps;
    // one irregular gap means there is no step.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const double steps = (sorted[i] - sorted[i - 1]) / smallest;
        if (std::fabs(steps - std::round(steps)) > kStepTolerance) return std::nullopt;
    }
    const double range = sorted.back() - sorted.front();
    // Example: 1.0, 1.1 and 1.3 as floats have a smallest gap near 0.1 and a range near 0.3; the
    // ratio rounds to 3, so the step is range / 3, spreading float error over the whole range.
    return range / std::round(range / smallest);
}

BinGrid GridOnSteps(double minimum, double maximum, double ruleWidth, double step) {
    BinGrid grid;
    // Half a step below the minimum puts step value j at j + 0.5 steps from low, so a bin m steps
    // wide catches exactly m step values and none lies on an edge.
    grid.low = minimum - step / 2.0;
    // Starts at the rule width in whole steps and widens by a step until the bins fit
    // kMaximumBins; the tolerance keeps a ratio of 2.02 at 2 steps. Example: step 0.1 and rule
    // width 0.25 give ceil(2.45) = 3 steps.
    for (double steps = std::max(1.0, std::ceil(ruleWidth / step - kStepTolerance));; ++steps) {
        grid.width = steps * step;
        // The floor plus one counts bins up to and including the maximum's.
        grid.count = static_cast<int>(std::floor((maximum - grid.low) / grid.width)) + 1;
        if (grid.count <= kMaximumBins) return grid;
    }
}

BinGrid GridFor(const std::vector<double>& sorted) {
    const double minimum = sorted.front();
    const double maximum = sorted.back();
    if (minimum == maximum) {
        const double width = minimum != 0.0 ? std::fabs(minimum) * kSingleBinShare : kSingleBinAtZero;
        return {minimum - width / 2.0, width, 1};
    }
    const double ruleWidth = RuleWidth(sorted);
    if (const std::optional<double> step = ReadingStep(sorted)) return GridOnSteps(minimum, maximum, ruleWidth, *step);
    // range / ruleWidth is the clamped bin count, so lround only absorbs division error; the
    // maximum lands on the right edge and TallyReadings clamps it into the last bin.
    return {minimum, ruleWidth, static_cast<int>(std::lround((maximum - minimum) / ruleWidth))};
}

// ---- the picture ----

// Where values fall across the plot's inside, the frame left out.
class ValueAxis {
public:
    // Widening by a bin on each side stops a single bin from filling the axis; it becomes the
    // middle third.
    ValueAxis(const Distribution& d, const PlotRect& inside) : inside_(inside) {
        const bool single = d.counts.size() == 1;
        low_ = single ? d.low - d.binWidth : d.low;
        high_ = single ? d.High() + d.binWidth : d.High();
    }
    double Low() const { return low_; }
    double High() const { return high_; }
    int X(double value) const {
        return inside_.left + static_cast<int>(std::lround((value - low_) / (high_ - low_) * inside_.Width()));
    }
    std::optional<int> LineX(double value) const {
        const int x = X(value);
        // Keeps a one-pixel line within the inside's columns; the right edge itself is excluded.
        if (x < inside_.left || x >= inside_.right) return std::nullopt;
        return x;
    }

private:
    PlotRect inside_;
    double low_ = 0.0;
    double high_ = 0.0;
};

// The count at the top of the plot and the step between count labels: 1,
// 2 or 5 times a power of ten, about a quarter of the tallest bin.
struct CountScale {
    int step = 1;
    int top = 1;
};

CountScale CountScaleFor(int tallest) {
    // Example: a tallest bin of 37 wants a step of at least 9.25, so 10 wins and top rounds up to
    // 40; up to 4 the initial step of 1 already suffices and the loop is skipped.
    const double wanted = static_cast<double>(tallest) / kCountIntervals;
    CountScale scale;
    for (int magnitude = 1; scale.step < wanted; magnitude *= 10) {
        for (const int multiple : {1, 2, 5, 10}) {
            scale.step = multiple * magnitude;
            if (scale.step >= wanted) break;
        }
    }
    // The max keeps top at 1 or more, so the shares divided by it stay finite.
    scale.top = std::max(1, (tallest + scale.step - 1) / scale.step * scale.step);
    return scale;
}

std::vector<PlotRect> Bars(const Distribution& d, const ValueAxis& axis, const PlotRect& inside, int countTop) {
    std::vector<PlotRect> bars;
    for (std::size_t i = 0; i < d.counts.size(); ++i) {
        if (d.counts[i] == 0) continue;
        PlotRect bar;
        // Both edges come from bin bounds through the same axis, so neighbouring bars share an
        // edge column and rounding opens no gap.
        bar.left = axis.X(d.low + static_cast<double>(i) * d.binWidth);
        bar.right =
            std::min(std::max(axis.X(d.low + static_cast<double>(i + 1) * d.binWidth), bar.left + 1), inside.right);
        // Bars wide enough keep a pixel's gap, so that neighbours read as bins.
        if (bar.Width() >= kBarWidthWithGap) --bar.right;
        // Heights are measured against the rounded-up count top, so they match the count labels; a
        // bin of 1 among thousands still gets one pixel.
        const double share = static_cast<double>(d.counts[i]) / countTop;
        bar.top = inside.bottom - std::max(1, static_cast<int>(std::lround(share * inside.Height())));
        bar.bottom = inside.bottom;
        bars.push_back(bar);
    }
    return bars;
}

std::vector<DistributionText> ValueLabels(const ValueAxis& axis, const PlotRect& plot, std::string_view unit) {
    std::vector<DistributionText> labels;
    for (int k = 0; k < kValueLabelCount; ++k) {
        // Evenly spaced with both ends included; for k = 2 this is the middle of the axis.
        const double value = axis.Low() + (axis.High() - axis.Low()) * k / (kValueLabelCount - 1);
        std::string text = ValueLabelText(value, unit);
        // Neighbours the scale writes alike say nothing twice.
        if (!labels.empty() && labels.back().text == text) continue;
        labels.push_back({std::move(text), axis.X(value), plot.bottom + kLabelGap, DistributionTextAnchor::TopCentre});
    }
    return labels;
}

std::vector<DistributionText> CountLabels(const CountScale& scale, const PlotRect& plot, const PlotRect& inside) {
    std::vector<DistributionText> labels;
    for (int count = 0; count <= scale.top; count += scale.step) {
        // Each label sits where a bar of that count would reach; top 40 with step 10 gives 0 to 40
        // in five labels.
        const double share = static_cast<double>(count) / scale.top;
        const int y = inside.bottom - static_cast<int>(std::lround(share * inside.Height()));
        labels.push_back({std::to_string(count), plot.left - kLabelGap, y, DistributionTextAnchor::RightMiddle});
    }
    return labels;
}

}  // namespace

DistributionSpan DistributionSpanFromInt(int value) {
    switch (value) {
        // Last1000 has no case of its own; the default returns it.
        case static_cast<int>(DistributionSpan::Last100): return DistributionSpan::Last100;
        case static_cast<int>(DistributionSpan::Last10000): return DistributionSpan::Last10000;
        case static_cast<int>(DistributionSpan::StatisticsRun): return DistributionSpan::StatisticsRun;
        default: return DistributionSpan::Last1000;
    }
}

ReadingSelection SelectReadings(DistributionSpan span, std::uint64_t runStart, std::uint64_t clearedAt,
                                std::size_t capacity) {
    switch (span) {
        case DistributionSpan::Last100: return {clearedAt, kLast100};
        case DistributionSpan::Last1000: return {clearedAt, kLast1000};
        case DistributionSpan::Last10000: return {clearedAt, kLast10000};
        // A run reaches back no further than the last Clear, and only the history's capacity
        // bounds its length.
        case DistributionSpan::StatisticsRun: return {std::max(runStart, clearedAt), capacity};
    }
    // Reached only when span holds a number that no enumerator names.
    return {clearedAt, kLast1000};
}

int Distribution::TallestBin() const {
    if (counts.empty()) return -1;
    // max_element returns the first of equal maxima.
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

Distribution TallyReadings(std::span<const float> readings) {
    Distribution d;
    const std::vector<double> sorted = SortedFiniteReadings(readings);
    if (sorted.empty()) return d;

    d.count = static_cast<int>(sorted.size());
    // Population variance: the sum of squares is divided by count, not count - 1.
    d.mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / d.count;
    double squares = 0.0;
    for (const double value : sorted) squares += (value - d.mean) * (value - d.mean);
    d.sigma = std::sqrt(squares / d.count);

    const BinGrid grid = GridFor(sorted);
    d.low = grid.low;
    d.binWidth = grid.width;
    d.counts.assign(static_cast<std::size_t>(grid.count), 0);
    for (const double value : sorted) {
        // The clamp puts the maximum, which floors to count on an even grid, into the last bin,
        // along with any value that rounding pushes just outside the grid.
        const double index = std::floor((value - grid.low) / grid.width);
        ++d.counts[static_cast<std::size_t>(std::clamp(index, 0.0, grid.count - 1.0))];
    }
    return d;
}

DistributionPicture DrawDistribution(const Distribution& distribution, const PlotRect& client, std::string_view unit) {
    DistributionPicture picture;
    picture.plot = {client.left + kDistributionLeftMargin, client.top + kDistributionTopMargin,
                    client.right - kDistributionRightMargin, client.bottom - kDistributionBottomMargin};
    // The summary is set before the early return, so an empty tally or a tiny plot still shows its
    // text.
    picture.summary = {DistributionSummary(distribution, unit), client.left + kSummaryInset, client.top + kSummaryInset,
                       DistributionTextAnchor::TopLeft};
    const PlotRect& plot = picture.plot;
    // Leaves the one-pixel frame out; the bars, the lines and the axis all lie within it.
    const PlotRect inside{plot.left + 1, plot.top + 1, plot.right - 1, plot.bottom - 1};
    if (distribution.counts.empty() || inside.Width() < 1 || inside.Height() < 1) return picture;

    const ValueAxis axis(distribution, inside);
    // TallestBin cannot give -1 here, because the check above ruled out empty counts.
    const CountScale counts = CountScaleFor(distribution.counts[static_cast<std::size_t>(distribution.TallestBin())]);
    picture.bars = Bars(distribution, axis, inside, counts.top);
    picture.meanX = axis.LineX(distribution.mean);
    picture.lowSigmaX = axis.LineX(distribution.mean - distribution.sigma);
    picture.highSigmaX = axis.LineX(distribution.mean + distribution.sigma);
    picture.valueLabels = ValueLabels(axis, plot, unit);
    picture.countLabels = CountLabels(counts, plot, inside);
    return picture;
}

namespace {

// Bars of one picture that the other lacks.
void AddBarsNotIn(std::vector<PlotRect>& areas, const std::vector<PlotRect>& bars, const std::vector<PlotRect>& other) {
    for (const PlotRect& bar : bars) {
        if (std::find(other.begin(), other.end(), bar) == other.end()) areas.push_back(bar);
    }
}

// A vertical line of the picture that moved, came or went: the column it
// was drawn in and the one it will be.
void AddLine(std::vector<PlotRect>& areas, const std::optional<int>& shown, const std::optional<int>& next,
             const PlotRect& plot) {
    // Two columns are added for a moved line; for a line that came or went, only the side with a
    // value.
    if (shown == next) return;
    for (const std::optional<int>& x : {shown, next}) {
        if (x) areas.push_back({*x, plot.top + 1, *x + 1, plot.bottom - 1});
    }
}

}  // namespace

DistributionChange CompareDistributionPictures(const DistributionPicture& shown, const DistributionPicture& next) {
    DistributionChange change;
    // A moved or resized plot shifts everything, so no areas are listed.
    if (shown.plot != next.plot) {
        change.whole = true;
        return change;
    }
    AddBarsNotIn(change.areas, shown.bars, next.bars);
    AddBarsNotIn(change.areas, next.bars, shown.bars);
    AddLine(change.areas, shown.meanX, next.meanX, next.plot);
    AddLine(change.areas, shown.lowSigmaX, next.lowSigmaX, next.plot);
    AddLine(change.areas, shown.highSigmaX, next.highSigmaX, next.plot);
    // Folds too many areas into their bounding rectangle, which leaves the caller one area.
    if (change.areas.size() > kMostDistributionAreas) {
        PlotRect all = change.areas.front();
        for (const PlotRect& area : change.areas) {
            all = {std::min(all.left, area.left), std::min(all.top, area.top), std::max(all.right, area.right),
                   std::max(all.bottom, area.bottom)};
        }
        change.areas.assign(1, all);
    }
    change.valueLabels = shown.valueLabels != next.valueLabels;
    change.countLabels = shown.countLabels != next.countLabels;
    change.summary = shown.summary != next.summary;
    return change;
}

std::string DistributionSummary(const Distribution& distribution, std::string_view unit) {
    if (distribution.count == 0) return "No readings";
    std::string text = std::to_string(distribution.count) + (distribution.count == 1 ? " reading" : " readings");
    text += "   mean " + ValueLabelText(distribution.mean, unit);
    text += "   sigma " + ValueLabelText(distribution.sigma, unit);
    if (distribution.mean != 0.0) {
        std::string percent;
        // Uses |mean|, so a negative mean still gives a positive share; for example, sigma
        // 0.001234 and mean 1.2345 give about 0.09996.
        ScaleTable::FormatByMagnitude(percent, 100.0 * distribution.sigma / std::fabs(distribution.mean));
        text += " (" + percent + " %)";
    }
    return text;
}

}  // namespace corvane
