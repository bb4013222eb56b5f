#pragma once

#include <cstddef>
#include <vector>

#include "report/DataFileContents.h"
#include "report/TimeAxis.h"

namespace corvane {

// A reading as the time plot draws it.
struct PlotPoint {
    double place = 0;  // on the time axis
    double value = 0;
    bool startsLine = false;  // the line is not drawn to this point from the one before
};

// The readings a time plot `columns` wide draws: all of them when there are
// at most two per column; else, for each column of the time axis, its lowest
// and its highest reading in the order they came, so a single spike stays
// visible. The first point starts the line, and so does the first after a
// column without readings (a gap in the recording).
std::vector<PlotPoint> DecimateForPlot(const ReadingRun& run, const TimeAxis& axis, std::size_t columns);

}  // namespace corvane
