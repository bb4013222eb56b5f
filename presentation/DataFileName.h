#pragma once

#include <ctime>
#include <string>

namespace corvane {

// The name a new recording's file is proposed under, dated by the local time
// it is asked for: "corvane-20261216-103102.dat". Names sort by time, and two
// recordings started a second apart never share one.
std::string DatedDataFileName(const std::tm& localTime);

}  // namespace corvane
