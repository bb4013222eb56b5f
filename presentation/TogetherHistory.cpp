/*
 * Keeps the graph's time series. Each AddSample appends a time relative to the origin, and
 * ArrangeCurves gives every curve a value at that time. It then drops times older than the span
 * and thins the times down to mostTimes. Last, it removes curves that have no value left and were
 * not sampled. Every curve's values stay exactly as long as times_, which the erasing and indexing
 * by position rely on.
 */
#include "presentation/TogetherHistory.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace corvane {

namespace {

// NaN and infinities become no value, so they never reach a curve as a point.
std::optional<double> Finite(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The index of the curve with the name, or the count when none has it.
std::size_t IndexOf(const std::vector<CurveHistory>& curves, std::string_view name) {
    // The count doubles as the not-found mark, which callers compare against size().
    const auto found =
        std::find_if(curves.begin(), curves.end(), [&](const CurveHistory& c) { return c.name == name; });
    return static_cast<std::size_t>(found - curves.begin());
}

bool Sampled(const std::vector<CurveSample>& sampled, std::string_view name) {
    return std::any_of(sampled.begin(), sampled.end(), [&](const CurveSample& s) { return s.name == name; });
}

}  // namespace

// At least two times are kept, so ThinOnce always finds an inner time with a neighbour on each
// side.
TogetherHistory::TogetherHistory(double originSeconds, std::size_t mostTimes)
    : origin_(originSeconds), mostTimes_(std::max<std::size_t>(mostTimes, 2)) {}

void TogetherHistory::Reset(double nowSeconds) {
    times_.clear();
    times_.shrink_to_fit();
    curves_.clear();
    curves_.shrink_to_fit();
    origin_ = nowSeconds;
}

void TogetherHistory::AddSample(double nowSeconds, const std::vector<CurveSample>& curves) {
    times_.push_back(nowSeconds - origin_);
    ArrangeCurves(curves);
    DropExpired();
    while (times_.size() > mostTimes_) ThinOnce();
    DropVanished(curves);
}

// The sampler's curves in its order, then those that left, each after the
// curve it followed; every one with its value at the new time appended.
void TogetherHistory::ArrangeCurves(const std::vector<CurveSample>& sampled) {
    // The new time is already appended, so this is the number of older times a curve fills before
    // its new value; a new curve, or one whose unit changed, is padded there with no value.
    const std::size_t earlier = times_.size() - 1;
    std::vector<CurveHistory> arranged;
    std::vector<bool> taken(curves_.size(), false);
    for (const CurveSample& sample : sampled) {
        if (arranged.size() == kMostCurves) break;
        // A later sample with a name already arranged is skipped, so the first one wins.
        if (IndexOf(arranged, sample.name) != arranged.size()) continue;
        CurveHistory curve{sample.name, sample.unit, {}};
        if (const std::size_t old = IndexOf(curves_, sample.name); old != curves_.size()) {
            taken[old] = true;
            if (curves_[old].unit == sample.unit) curve.values = std::move(curves_[old].values);
        }
        curve.values.resize(earlier);
        curve.values.push_back(Finite(sample.value));
        arranged.push_back(std::move(curve));
    }
    std::size_t insertAt = 0;
    // A curve that left follows the taken curve before it in the old order: old A,B,C sampled as
    // C,A gives C,A, then B goes after A at index 2, making C,A,B. Past kMostCurves a leaver is
    // dropped.
    for (std::size_t old = 0; old < curves_.size(); ++old) {
        if (taken[old]) {
            insertAt = IndexOf(arranged, curves_[old].name) + 1;
        } else if (arranged.size() < kMostCurves) {
            curves_[old].values.push_back(std::nullopt);
            arranged.insert(arranged.begin() + static_cast<std::ptrdiff_t>(insertAt++), std::move(curves_[old]));
        }
    }
    curves_ = std::move(arranged);
}

void TogetherHistory::DropExpired() {
    const double newest = times_.back();
    std::size_t expired = 0;
    while (expired + 1 < times_.size() && newest - times_[expired] >= span_) ++expired;
    if (expired == 0) return;
    const auto count = static_cast<std::ptrdiff_t>(expired);
    times_.erase(times_.begin(), times_.begin() + count);
    for (CurveHistory& curve : curves_) curve.values.erase(curve.values.begin(), curve.values.begin() + count);
}

// Removes the inner time whose neighbours lie closest together: repeated,
// it spreads the times evenly over the span.
void TogetherHistory::ThinOnce() {
    std::size_t chosen = 1;
    // Strict less keeps the earliest on ties; with times 0,1,1.5,3 the neighbour gaps are 1.5 at
    // index 1 and 2 at index 2, so index 1 goes.
    for (std::size_t i = 2; i + 1 < times_.size(); ++i) {
        if (times_[i + 1] - times_[i - 1] < times_[chosen + 1] - times_[chosen - 1]) chosen = i;
    }
    const auto at = static_cast<std::ptrdiff_t>(chosen);
    for (CurveHistory& curve : curves_) {
        // Clearing the earlier value keeps a line from bridging the gap that the removal would
        // otherwise close.
        if (!curve.values[chosen]) curve.values[chosen - 1].reset();
        curve.values.erase(curve.values.begin() + at);
    }
    times_.erase(times_.begin() + at);
}

void TogetherHistory::DropVanished(const std::vector<CurveSample>& sampled) {
    std::erase_if(curves_, [&](const CurveHistory& curve) {
        const bool anyValue = std::any_of(curve.values.begin(), curve.values.end(),
                                          [](const std::optional<double>& v) { return v.has_value(); });
        return !anyValue && !Sampled(sampled, curve.name);
    });
}

}  // namespace corvane
