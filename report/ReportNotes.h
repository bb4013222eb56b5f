#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/StabilityReport.h"

namespace corvane {

// The sentences that say what a stability report covers and what it left
// out, for the HTML page and the command line (UTF-8).

// A line of the data file as a message quotes it: in double quotes, control
// characters shown as "?".
std::string QuotedLine(std::string_view text);

// Which readings the figures are made of: all of the file's, or which
// recording of several, by its lines.
std::string CoverageText(const StabilityReport& report);

// Where the readings lie in time and what tau0 is.
std::string TimeAxisText(const StabilityReport& report);

// What the user should know: malformed lines (with the first), Out values,
// readings of other recordings left out, the unit or interval taken from
// the recording's description, an interval given but not used.
std::vector<std::string> ReportNotices(const StabilityReport& report);

}  // namespace corvane
