#pragma once

#include <optional>
#include <vector>

#include "report/AllanDeviation.h"
#include "report/DataFileContents.h"
#include "report/Drift.h"
#include "report/Histogram.h"
#include "report/SpanFigures.h"
#include "report/TimeAxis.h"

namespace corvane {

// The readings of one block of the time axis: block `index` (from 0) holds
// those from index x blockLength up to the next block.
struct BlockFigures {
    std::size_t index = 0;
    SpanFigures figures;
};

// Everything a stability report says of a recording.
struct StabilityFigures {
    TimeAxis axis;
    SpanFigures overall;
    std::optional<Drift> drift;
    // Per hour (3600 s from 0 s of the recording) on a time axis in seconds;
    // on the reading-number axis per block of 1000, 2000, 5000, 10000 ...
    // readings, the smallest that makes at most 100 blocks. Only blocks that
    // hold readings are listed.
    double blockLength = 0;
    std::vector<BlockFigures> blocks;
    std::vector<AllanPoint> allan;  // tau up to a third of the duration
    Histogram histogram;
};

// The figures of a run of at least one reading.
StabilityFigures ComputeStabilityFigures(const ReadingRun& run, const TimeAxis& axis);

}  // namespace corvane
