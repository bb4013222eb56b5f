#pragma once

#include <cstddef>
#include <optional>

#include "report/DataFileContents.h"

namespace corvane {

// Where a recording's readings lie in time. With time stamps, at their
// stamps; without them, one reading every --interval seconds from 0;
// without either, at their number (1, 2, 3 ...), so that a recording of an
// energy meter, one reading per pulse, is reported per pulse.
struct TimeAxis {
    enum class Kind { TimeStamps, Interval, ReadingNumber };

    Kind kind = Kind::ReadingNumber;
    double origin = 1;  // Interval and ReadingNumber: the first reading's place
    double step = 1;    // Interval and ReadingNumber: the distance between readings
    // The typical distance between readings, the Allan deviation's tau0: the
    // median interval of the time stamps (their mean interval when the median
    // is 0, and 1 when every stamp is the same), the interval, or 1 reading.
    double tau0 = 1;

    bool InSeconds() const { return kind != Kind::ReadingNumber; }
    // The place of the run's reading number index (from 0) on this axis.
    double At(const ReadingRun& run, std::size_t index) const {
        return kind == Kind::TimeStamps ? run.seconds[index] : origin + step * static_cast<double>(index);
    }
};

// The intervals a recording without time stamps may be given, in seconds.
inline constexpr double kShortestInterval = 1e-6;
inline constexpr double kLongestInterval = 1e6;

// Whether seconds can be the interval between readings.
bool IsUsableInterval(double seconds);

// The axis for the run: its time stamps when it has them (interval is then
// not used), else interval when given and usable, else the reading number.
TimeAxis ChooseTimeAxis(const ReadingRun& run, std::optional<double> interval);

}  // namespace corvane
