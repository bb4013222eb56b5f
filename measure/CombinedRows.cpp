/*
 * Groups several meters' readings into fixed-length intervals, numbered as the floor of time over
 * the interval length. Take stores each meter's latest reading in its interval's cells.
 * RowsEndedBy gives one row for each fully ended interval, starting at next_ and advancing it.
 * Finish also flushes the intervals still open, and RowOf turns one interval's cells into the
 * meter values followed by the derived values.
 */
#include "measure/CombinedRows.h"

#include <algorithm>
#include <utility>

namespace corvane {
namespace {

// The interval that holds timeMs, toward minus infinity.
std::int64_t IntervalOf(std::int64_t timeMs, std::int64_t intervalMs) {
    // Floor division for negative times: with an interval of 100, -1 gives -1 and -100 gives -1,
    // where plain division would give 0 and -1.
    return timeMs >= 0 ? timeMs / intervalMs : -((-timeMs + intervalMs - 1) / intervalMs);
}

}  // namespace

CombinedRows::CombinedRows(std::size_t meters, std::vector<DerivedReading> derived, std::int64_t intervalMs)
    : meters_(meters), derived_(std::move(derived)), intervalMs_(std::max<std::int64_t>(intervalMs, 1)) {}

void CombinedRows::Take(std::size_t meter, double value, std::int64_t timeMs) {
    if (meter >= meters_) return;
    std::int64_t interval = IntervalOf(timeMs, intervalMs_);
    // A late reading moves into next_, the first interval not yet given, so rows already given
    // never change.
    if (next_ && interval < *next_) interval = *next_;
    if (!next_) next_ = interval;
    Cells& cells = open_[interval];
    // A new interval gets meters_ empty cells, while an interval that already exists keeps its
    // size and its cells.
    cells.resize(meters_);
    cells[meter] = TimedReading{value, timeMs};
}

std::vector<CombinedRow> CombinedRows::RowsEndedBy(std::int64_t nowMs) {
    std::vector<CombinedRow> rows;
    if (!next_) return rows;
    // An interval ends once nowMs reaches its end: with 100 ms intervals, interval 4 is given at
    // 500. An interval without readings still gives a row, with empty cells.
    for (; (*next_ + 1) * intervalMs_ <= nowMs; ++*next_) {
        const auto found = open_.find(*next_);
        rows.push_back(RowOf(*next_, found == open_.end() ? nullptr : &found->second));
        if (found != open_.end()) open_.erase(found);
    }
    return rows;
}

std::vector<CombinedRow> CombinedRows::Finish(std::int64_t nowMs) {
    std::vector<CombinedRow> rows = RowsEndedBy(nowMs);
    // What is left began at or after nowMs's interval: the readings of the
    // interval now running, and none later unless the clock went back.
    for (const auto& [interval, cells] : open_) rows.push_back(RowOf(interval, &cells));
    open_.clear();
    return rows;
}

CombinedRow CombinedRows::RowOf(std::int64_t interval, const Cells* cells) const {
    CombinedRow row;
    row.startMs = interval * intervalMs_;
    row.cells.reserve(meters_ + derived_.size());
    for (std::size_t meter = 0; meter < meters_; ++meter) {
        const std::optional<TimedReading> reading = cells ? (*cells)[meter] : std::nullopt;
        row.cells.push_back(reading ? std::optional(reading->value) : std::nullopt);
    }
    for (const DerivedReading& d : derived_) {
        const auto cell = [&](std::size_t meter) -> std::optional<TimedReading> {
            // A derived reading that names a meter beyond meters_ gets no input there, and Derive
            // then gives nothing.
            if (!cells || meter >= meters_) return std::nullopt;
            return (*cells)[meter];
        };
        row.cells.push_back(Derive(d.kind, cell(d.a), cell(d.b), intervalMs_));
    }
    return row;
}

}  // namespace corvane
