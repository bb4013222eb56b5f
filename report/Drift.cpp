/*
 * Fits a least-squares line to a recording's readings against their places on the time axis, from
 * sums of centred products, and scales the slope to per hour on a seconds axis.
 */
#include "report/Drift.h"

#include <cmath>

#include "report/SpanFigures.h"

namespace corvane {
namespace {

constexpr double kSecondsPerHour = 3600;

double MeanPlace(const ReadingRun& run, const TimeAxis& axis) {
    if (axis.kind == TimeAxis::Kind::TimeStamps) return MeanOf(run.seconds);
    // Here the mean place is the midpoint of the first place and n - 1 steps past it: five
    // readings from place 1 with step 1 give 3.
    return axis.At(run, 0) + axis.step * static_cast<double>(run.size() - 1) / 2;
}

}  // namespace

std::optional<Drift> ComputeDrift(const ReadingRun& run, const TimeAxis& axis) {
    if (run.size() < 2) return std::nullopt;
    const double meanValue = MeanOf(run.values);
    const double meanPlace = MeanPlace(run, axis);
    double products = 0;
    double squares = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const double place = axis.At(run, i) - meanPlace;
        products += place * (run.values[i] - meanValue);
        squares += place * place;
    }
    // Not above 0 also catches NaN; places that are all equal give no line.
    if (!(squares > 0)) return std::nullopt;
    const double perUnit = products / squares;
    const double slope = axis.InSeconds() ? perUnit * kSecondsPerHour : perUnit;
    if (!std::isfinite(slope)) return std::nullopt;

    Drift drift;
    drift.slope = slope;
    const double duration = axis.At(run, run.size() - 1) - axis.At(run, 0);
    const double percent = perUnit * duration / std::fabs(meanValue) * 100.0;
    if (std::isfinite(percent)) drift.percentOverTest = percent;
    return drift;
}

}  // namespace corvane
