/*
 * Picks a recording's time axis. A run with stamps uses them, with tau0 set to the typical
 * interval between stamps. Without stamps, a usable interval counts from 0 seconds; otherwise
 * TimeAxis's defaults give the reading number.
 */
#include "report/TimeAxis.h"

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

double MedianInterval(const std::vector<double>& stamps) {
    std::vector<double> intervals;
    intervals.reserve(stamps.size() - 1);
    for (std::size_t i = 1; i < stamps.size(); ++i) intervals.push_back(stamps[i] - stamps[i - 1]);
    // For an even count this takes the upper of the two middle intervals; the intervals 1, 2, 3, 4
    // give 3.
    const auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
    std::nth_element(intervals.begin(), middle, intervals.end());
    return *middle;
}

double TypicalInterval(const std::vector<double>& stamps) {
    if (stamps.size() < 2) return 1;
    const double median = MedianInterval(stamps);
    if (median > 0) return median;
    const double span = stamps.back() - stamps.front();
    // Stamps that mostly repeat give a median of 0, so the mean interval is used; the stamps 0, 0,
    // 0, 6 give 2.
    return span > 0 ? span / static_cast<double>(stamps.size() - 1) : 1;
}

}  // namespace

bool IsUsableInterval(double seconds) { return seconds >= kShortestInterval && seconds <= kLongestInterval; }

TimeAxis ChooseTimeAxis(const ReadingRun& run, std::optional<double> interval) {
    TimeAxis axis;
    if (run.stamped) {
        axis.kind = TimeAxis::Kind::TimeStamps;
        axis.tau0 = TypicalInterval(run.seconds);
    } else if (interval && IsUsableInterval(*interval)) {
        axis.kind = TimeAxis::Kind::Interval;
        axis.origin = 0;
        axis.step = *interval;
        axis.tau0 = *interval;
    }
    return axis;
}

}  // namespace corvane
