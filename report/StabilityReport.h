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
    // The user chose the unit: the recording's description does not replace
    // it. (A front end that only guesses leaves it false.)
    bool unitGiven = false;
    // Where the HTML goes; empty: beside the data file (DefaultReportPath).
    std::string reportFile;
};

// What a report took from the description of its recording in the data
// file's sidecar (files/RecordingSidecar.h).
struct TakenFromSidecar {
    std::string path;  // the sidecar; empty when none describes the recording reported
    bool unit = false;
    bool interval = false;
};

// A data file read and its figures computed: what the HTML and JSON writers show.
struct StabilityReport {
    std::string dataFile;
    ReportOptions options;  // as used: with what was taken from the sidecar
    TakenFromSidecar taken;
    DataFileContents contents;
    StabilityFigures figures;
};

// Reads the data file and computes its figures. When the sidecar beside the
// data file describes the recording reported, its unit replaces the options'
// (unless unitGiven), and for a recording without time stamps its interval
// between readings is taken when the options give none; a sidecar that is
// not there, cannot be read or describes no such recording changes nothing. Fails with CallerMistake for
// an unknown unit or an unusable interval, as ReadDataFile does for a file
// that cannot be read, and with BadData for an empty file and a file
// without readings (naming its first malformed line, if any).
Result<StabilityReport> MakeStabilityReport(const std::string& dataFile, const ReportOptions& options);

}  // namespace corvane
