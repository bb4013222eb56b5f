/*
 * Counts readings in equal-width bins between their lowest and highest value, with the bin count
 * taken from the spread of their middle half and held to kFewestBins ... kMostBins.
 */
#include "report/Histogram.h"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

double InterquartileRange(std::span<const double> values) {
    std::vector<double> sorted(values.begin(), values.end());
    const std::size_t last = sorted.size() - 1;
    const auto lowerQuartile = sorted.begin() + static_cast<std::ptrdiff_t>(last / 4);
    const auto upperQuartile = sorted.begin() + static_cast<std::ptrdiff_t>(last * 3 / 4);
    // The upper quartile is placed first, so everything before it is no larger and the lower one
    // can be found in that front part alone; with 9 readings the quartiles are the 3rd and 7th
    // smallest.
    std::nth_element(sorted.begin(), upperQuartile, sorted.end());
    std::nth_element(sorted.begin(), lowerQuartile, upperQuartile);
    return *upperQuartile - *lowerQuartile;
}

std::size_t BinCount(std::span<const double> values, double range) {
    // For 1000 readings spread over 4 with an interquartile range of 1: ceil(4 x 10 / 2) = 20
    // bins.
    const double iqr = InterquartileRange(values);
    // A range of 0 inside the quartiles (most readings equal) asks for the most bins.
    const double bins = iqr > 0 ? std::ceil(range * std::cbrt(static_cast<double>(values.size())) / (2 * iqr))
                                : static_cast<double>(Histogram::kMostBins);
    return static_cast<std::size_t>(
        std::clamp(bins, static_cast<double>(Histogram::kFewestBins), static_cast<double>(Histogram::kMostBins)));
}

}  // namespace

double Histogram::Edge(std::size_t bin) const {
    if (counts.empty()) return low;
    return low + (high - low) * static_cast<double>(bin) / static_cast<double>(counts.size());
}

Histogram MakeHistogram(std::span<const double> values) {
    Histogram histogram;
    if (values.empty()) return histogram;
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    histogram.low = *lowest;
    histogram.high = *highest;
    const double range = histogram.high - histogram.low;
    if (!(range > 0)) {
        histogram.counts.assign(1, values.size());
        return histogram;
    }
    const std::size_t bins = BinCount(values, range);
    histogram.counts.assign(bins, 0);
    for (const double value : values) {
        // The fraction of the range lies in 0 ... 1, so no division can overflow.
        const double place = std::floor((value - histogram.low) / range * static_cast<double>(bins));
        // The highest reading lands at place bins and is moved into the last bin: with 20 bins it
        // goes to bin 19.
        ++histogram.counts[std::min(bins - 1, static_cast<std::size_t>(std::max(0.0, place)))];
    }
    return histogram;
}

}  // namespace corvane
