#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "measure/DerivedReading.h"

namespace corvane {

// A row of a combined recording: the interval it covers (from startMs, one
// interval long, on the recording's clock, which starts at 0) and its cells:
// each meter's latest reading in the interval (nothing when it gave none),
// then each derived reading made from those.
struct CombinedRow {
    std::int64_t startMs = 0;
    std::vector<std::optional<double>> cells;
};

// Sorts the readings of several meters into rows of a common clock: one row
// per interval, holding each meter's latest reading in that interval. Rows
// are given once their interval has ended, every interval from the first
// that holds a reading on (until then nothing is given: a recording does not
// begin with rows that say nothing); after that an interval in which no
// meter gave a reading is a row of empty cells, so the time axis has no gap.
//
// Not thread-safe: the thread that makes a combined recording's rows owns it.
class CombinedRows {
public:
    CombinedRows(std::size_t meters, std::vector<DerivedReading> derived, std::int64_t intervalMs);

    // A reading of a meter at timeMs on the recording's clock. A reading
    // whose interval has been given already (a late one) goes into the first
    // interval still open.
    void Take(std::size_t meter, double value, std::int64_t timeMs);
    // The rows of the intervals that ended by nowMs and have not been given.
    std::vector<CombinedRow> RowsEndedBy(std::int64_t nowMs);
    // At the end: those rows, and the interval that holds nowMs when a meter
    // gave a reading in it.
    std::vector<CombinedRow> Finish(std::int64_t nowMs);

    std::int64_t IntervalMs() const { return intervalMs_; }

private:
    using Cells = std::vector<std::optional<TimedReading>>;
    CombinedRow RowOf(std::int64_t interval, const Cells* cells) const;

    std::size_t meters_;
    std::vector<DerivedReading> derived_;
    std::int64_t intervalMs_;
    std::optional<std::int64_t> next_;    // the first interval not given; nothing before the first reading
    std::map<std::int64_t, Cells> open_;  // intervals not given that hold readings
};

}  // namespace corvane
