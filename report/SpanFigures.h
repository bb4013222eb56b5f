#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace corvane {

// The figures of a stretch of readings. The standard deviation is the
// population's (over n, as the meter's own statistics), computed in two
// passes in double precision, so a very stable signal keeps its digits.
// A relative figure is absent when it is not a finite number (a mean of 0).
struct SpanFigures {
    std::size_t count = 0;
    double start = 0;     // the first reading's place on the time axis
    double duration = 0;  // from the first reading to the last, on the time axis
    double mean = 0;
    double minimum = 0;
    double maximum = 0;
    double standardDeviation = 0;
    std::optional<double> rmsStabilityPercent;  // sigma / |mean|
    std::optional<double> ptpStabilityPercent;  // (maximum - minimum) / |mean|
    std::optional<double> twoSigmaPercent;      // 2 sigma / |mean|
};

// The figures of values (at least one), which lie from start to end on the time axis.
SpanFigures ComputeSpanFigures(std::span<const double> values, double start, double end);

// The mean of values (at least one), summed with compensation for rounding.
double MeanOf(std::span<const double> values);

// 100 |part / whole|, or nothing when that is no finite number.
std::optional<double> PercentOf(double part, double whole);

}  // namespace corvane
