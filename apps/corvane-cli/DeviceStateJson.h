#pragma once

#include <string>

#include "protocol/DeviceState.h"

namespace corvane::cli {

// Every DeviceState field under its own name, and the link's count of
// garbled lines dropped as "droppedLines", as an indented JSON object.
// Texts are converted to UTF-8; numbers keep the float's shortest form.
std::string DeviceStateJson(const DeviceState& state, long droppedLines);

}  // namespace corvane::cli
