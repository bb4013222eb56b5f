#pragma once

#include <string>

#include "report/StabilityReport.h"

namespace corvane {

// The stability report as one HTML page that stands alone: its style inline,
// its three charts inline SVG, no script, nothing fetched, so it opens
// offline and can be mailed as it is. Every text from outside (the file's
// name, its lines) is escaped. UTF-8.
std::string StabilityReportHtml(const StabilityReport& report);

}  // namespace corvane
