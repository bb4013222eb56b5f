#pragma once

#include <string>

#include "base/Result.h"
#include "report/StabilityReport.h"

namespace corvane {

// Where a data file's report goes by default: beside it, its extension
// replaced by ".html" ("run.dat" gives "run.html"; "run.html" gives "run.html.html").
std::string DefaultReportPath(const std::string& dataFile);

// Writes the report as HTML to reportFile, replacing a file there (a new
// file takes its place: a symbolic link there is replaced, not followed);
// refuses to write over the report's data file.
Status WriteReportHtml(const StabilityReport& report, const std::string& reportFile);

// Reads the data file, makes its stability report and writes it as HTML to
// options.reportFile (or the default path), replacing a file there. Returns
// the path written. The one call a front end needs for a report.
Result<std::string> WriteStabilityReport(const std::string& dataFile, const ReportOptions& options);

}  // namespace corvane
