#pragma once

#include <optional>

#include "report/DataFileContents.h"
#include "report/TimeAxis.h"

namespace corvane {

// The least-squares straight line through a recording's readings.
struct Drift {
    // Change of the reading per hour, or per reading on the reading-number axis.
    double slope = 0;
    // slope x duration / |mean|, in percent: how far the line moves over the
    // whole recording. Absent when the mean is 0.
    std::optional<double> percentOverTest;
};

// Absent for fewer than two places on the time axis, and when the slope is
// no finite number.
std::optional<Drift> ComputeDrift(const ReadingRun& run, const TimeAxis& axis);

}  // namespace corvane
