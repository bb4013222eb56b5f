#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "presentation/CurveSample.h"

namespace corvane {

// One curve of the graph of every meter: its legend text, its unit and its
// value at each of the history's times (none where it had no fresh reading
// or was not among the sampler's curves).
struct CurveHistory {
    std::string name;
    std::string unit;
    std::vector<std::optional<double>> values;  // one per time of the history
};

// The samples of the graph of every meter ("All Meters"): at each sample the
// time and every curve's value, kept for the span's seconds. Curves are keyed
// by name and kept in the sampler's order; a curve the sampler no longer
// gives stays, after the curve it followed, until its last value is older
// than the span, and one that comes back takes its place again. Memory is
// bounded: at most kMostCurves curves and mostTimes times, beyond which the
// times are thinned evenly over the span.
class TogetherHistory {
public:
    static constexpr double kDefaultSpan = 200.0;
    static constexpr std::size_t kMostCurves = 16;
    // 200 s at 5 samples a second (the window takes 2), with room for a timer
    // that runs a little fast or times that round a little short of the span.
    static constexpr std::size_t kMostTimes = 1024;

    // Times are seconds since originSeconds (of any steady clock).
    explicit TogetherHistory(double originSeconds, std::size_t mostTimes = kMostTimes);

    // Forgets every sample and curve; times restart from 0 at nowSeconds.
    void Reset(double nowSeconds);

    // Appends the curves' values at nowSeconds (a value that is not finite
    // counts as none; of curves sharing a name, the first; a curve whose unit
    // changed starts afresh), drops the times that are the span or more older
    // than the newest (which always stays) and the curves left with no value
    // that the sampler no longer gives. Beyond kMostCurves, curves that left
    // go first, then the sampler's last ones. Beyond mostTimes, the time
    // whose removal leaves the shortest interval goes; where a curve had no
    // value there, it has none at the time before either, so no line joins
    // across a gap.
    void AddSample(double nowSeconds, const std::vector<CurveSample>& curves);

    // Seconds since the last reset, oldest first, not decreasing.
    const std::vector<double>& Times() const { return times_; }
    // In the legend's order, each with one value per time.
    const std::vector<CurveHistory>& Curves() const { return curves_; }

    // Seconds of history; any number, taken at the next sample.
    double Span() const { return span_; }
    void SetSpan(double seconds) { span_ = seconds; }

private:
    void ArrangeCurves(const std::vector<CurveSample>& sampled);
    void DropExpired();
    void ThinOnce();
    void DropVanished(const std::vector<CurveSample>& sampled);

    double origin_;
    std::size_t mostTimes_;
    double span_ = kDefaultSpan;
    std::vector<double> times_;
    std::vector<CurveHistory> curves_;
};

}  // namespace corvane
