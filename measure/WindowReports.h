#pragma once

#include <string>

#include "measure/EngineSnapshot.h"
#include "measure/ViewChoices.h"
#include "protocol/DeviceState.h"

namespace corvane {

// The texts of the report windows "Statistics" and "Status", which the
// command line prints too (the end of `record`, `status`). The stability
// report of a recording is report/'s.

// The "Statistics" report: the running statistics with their units and the
// progress through the sample period. Lines end in "\r\n"; texts are 8-bit.
std::string StatisticsReport(const EngineSnapshot& snapshot);

// The "Status" report: the meter's settings as DeviceState holds them and
// the main view's scale choice.
std::string StatusReport(const DeviceState& state, const ViewChoices& view);

}  // namespace corvane
