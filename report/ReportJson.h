#pragma once

#include <string>

#include "report/StabilityReport.h"

namespace corvane {

// The figures of a stability report as an indented JSON object: numbers as
// doubles in the readings' unit (relative figures in percent), a figure that
// does not exist (a relative one for a mean of 0, the drift of one reading)
// as null, texts in UTF-8 (bytes that are none replaced).
std::string StabilityReportJson(const StabilityReport& report);

}  // namespace corvane
