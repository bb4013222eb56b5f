#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "protocol/DeviceState.h"
#include "session/TakenReading.h"

namespace corvane {

// The JSON that automation clients, publishing and `corvane-cli status
// --json` share. Texts are converted to UTF-8; numbers keep the float's
// shortest form (0.1f is 0.1).

// Every DeviceState field under its own name, and the link's count of
// garbled lines dropped as "droppedLines".
nlohmann::ordered_json DeviceStateObject(const DeviceState& state, long droppedLines);
// The same, indented, for a terminal.
std::string DeviceStateJson(const DeviceState& state, long droppedLines);

// A reading: {"t":SECONDS,"value":V,"unit":"W"}, the time since the port was
// opened, the value as the engine took it, "W" or "J".
nlohmann::ordered_json ReadingObject(const TakenReading& reading);
// The same on one line.
std::string ReadingJson(const TakenReading& reading);

}  // namespace corvane
