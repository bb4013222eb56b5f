#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The text of a combined file: what several meters measured, one row per
// interval of a common clock, as CSV that pandas' read_csv and gnuplot
// (`set datafile separator ","`) read as it stands:
//
//   elapsed_s,local_time,204711 (W),204712 (W),204712/204711
//   0.000,2026-12-16 10:31:02.000,0.0123,0.0246,2
//   0.100,2026-12-16 10:31:02.100,0.0123,,
//
// One header line, then one line per row, each ended by "\n". A field never
// holds a comma, a quote or a line end, so nothing is quoted; numbers have a
// "." as their decimal point whatever the locale; an empty cell is a meter
// that gave no reading in the row's interval, or a derived reading that
// cannot be had.

// A text fit for a field: each comma, double quote, CR or LF becomes a space,
// and the result is trimmed of spaces at its ends.
std::string CombinedFieldText(std::string_view text);

// The meters' names in a combined file, from the serial numbers they told
// (8-bit, as the meter sends them): each made fit for a field and unique
// ("204711", "204711-2"); "meter 3" for the third meter when it told none
// (empty or "N/A").
std::vector<std::string> CombinedMeterNames(const std::vector<std::string>& serialNumbers);

// The heading of a meter's column: "204711 (W)"; a meter whose serial number
// is not known is named by the caller ("meter 2").
std::string CombinedMeterHeading(std::string_view name, std::string_view unit);

// "elapsed_s,local_time," then the columns (each made fit), then "\n".
std::string CombinedHeaderLine(const std::vector<std::string>& columns);

// The local time with milliseconds, "2026-12-16 10:31:02.100".
std::string CombinedLocalTime(std::chrono::system_clock::time_point time);

// A row: the seconds since the start with three decimals, the local time,
// then each cell (a number with up to 7 significant digits, or nothing).
std::string CombinedRowLine(std::int64_t elapsedMs, std::chrono::system_clock::time_point local,
                            const std::vector<std::optional<double>>& cells);

}  // namespace corvane
