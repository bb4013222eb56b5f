#pragma once

#include <string>

#include "measure/ViewChoices.h"
#include "protocol/DeviceState.h"

namespace corvane::cli {

// What "status" prints without --json, the same whether the command line
// holds the meter or asks the program that does: the meter's status report
// for the terminal and the count of garbled lines dropped.
std::string StatusText(const DeviceState& state, const ViewChoices& view, long droppedLines);

}  // namespace corvane::cli
