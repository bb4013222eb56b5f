#pragma once

#include <nlohmann/json.hpp>

#include "base/Result.h"
#include "protocol/DeviceState.h"

namespace corvane {

// The meter's state as DeviceStateObject wrote it (an automation client's
// "status"), back as a DeviceState: the texts in the meter's 8-bit
// Windows-1252 again, so the reports built from it read as those of a
// session of one's own (a character Windows-1252 lacks becomes "?"). A field
// that is missing or of the wrong type is BadData, named.
Result<DeviceState> DeviceStateFromObject(const nlohmann::ordered_json& object);

}  // namespace corvane
