/*
 * Computes the figures of a span of readings: a compensated mean, minimum and maximum, population
 * standard deviation, and three figures relative to the mean in percent.
 */
#include "report/SpanFigures.h"

#include <algorithm>
#include <cmath>

namespace corvane {

double MeanOf(std::span<const double> values) {
    // Neumaier's summation: the rounding error of each addition is kept apart.
    double sum = 0;
    double lost = 0;
    for (const double value : values) {
        const double next = sum + value;
        // What sum + value lost in rounding is recovered from whichever operand is larger in size,
        // so many small readings on a large total keep their precision.
        lost += std::fabs(sum) >= std::fabs(value) ? (sum - next) + value : (value - next) + sum;
        sum = next;
    }
    // An empty span divides 0 by 0 and gives NaN.
    return (sum + lost) / static_cast<double>(values.size());
}

std::optional<double> PercentOf(double part, double whole) {
    // A mean of 0 makes the quotient infinite or NaN, returned as nullopt.
    const double percent = std::fabs(part / whole) * 100.0;
    if (!std::isfinite(percent)) return std::nullopt;
    return percent;
}

SpanFigures ComputeSpanFigures(std::span<const double> values, double start, double end) {
    SpanFigures f;
    f.count = values.size();
    f.start = start;
    f.duration = end - start;
    f.mean = MeanOf(values);
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    f.minimum = *lowest;
    f.maximum = *highest;

    // The second pass, corrected by the deviations' own sum, which takes out
    // what rounding left in the mean.
    double squares = 0;
    double deviations = 0;
    for (const double value : values) {
        const double deviation = value - f.mean;
        squares += deviation * deviation;
        deviations += deviation;
    }
    const double n = static_cast<double>(values.size());
    // Divides by n, not n − 1; the max keeps a small negative left by rounding from reaching sqrt.
    f.standardDeviation = std::sqrt(std::max(0.0, (squares - deviations * deviations / n) / n));

    f.rmsStabilityPercent = PercentOf(f.standardDeviation, f.mean);
    f.ptpStabilityPercent = PercentOf(f.maximum - f.minimum, f.mean);
    f.twoSigmaPercent = PercentOf(2 * f.standardDeviation, f.mean);
    return f;
}

}  // namespace corvane
