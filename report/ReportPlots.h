#pragma once

#include <string>

#include "report/StabilityReport.h"

namespace corvane {

// The three charts of a stability report, each one inline <svg> element.

// The reading against time, with the mean and the band of mean ± 2 sigma;
// at most two points per pixel column (the lowest and highest of each).
std::string TimePlotSvg(const StabilityReport& report);

// The overlapping Allan deviation against tau, both axes logarithmic.
std::string AllanPlotSvg(const StabilityReport& report);

// The histogram of the readings, with the mean and mean ± sigma.
std::string DistributionPlotSvg(const StabilityReport& report);

}  // namespace corvane
