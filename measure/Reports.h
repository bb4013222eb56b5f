#pragma once

#include <string>

#include "measure/EngineSnapshot.h"
#include "measure/ViewChoices.h"
#include "protocol/DeviceState.h"

namespace corvane {

// The "Statistics" report: the running statistics with their units and the
// progress through the sample period. Lines end in "\r\n"; texts are 8-bit.
std::string StatisticsReport(const EngineSnapshot& snapshot);

// The "Status" report: the meter's settings as DeviceState holds them and
// the main view's scale choice.
std::string StatusReport(const DeviceState& state, const ViewChoices& view);

}  // namespace corvane
