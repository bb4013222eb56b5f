#pragma once

#include <optional>
#include <string>

#include "base/Result.h"
#include "report/DataFileContents.h"
#include "report/StabilityFigures.h"

namespace corvane {

// What the user chooses for a stability report.
struct ReportOptions {
    // Seconds from one reading to the next, for a file without time stamps
    // (kShortestInterval ... kLongestInterval); without it such a file is
    // reported per reading.
    std::optional<double> interval;
    // "W" for power, "J" for energy (reported per pulse without time stamps).
    std::string unit = "W";
    // Where the HTML goes; empty: beside the data file (DefaultReportPath).
    std::string reportFile;
};

// A data file read and its figures computed: what the HTML and JSON writers show.
struct StabilityReport {
    std::string dataFile;
    ReportOptions options;
    DataFileContents contents;
    StabilityFigures figures;
};

// Reads the data file and computes its figures. Fails with CallerMistake for
// an unknown unit or an unusable interval, as ReadDataFile does for a file
// that cannot be read, and with BadData for an empty file and a file
// without readings (naming its first malformed line, if any).
Result<StabilityReport> MakeStabilityReport(const std::string& dataFile, const ReportOptions& options);

}  // namespace corvane
