#pragma once

#include <string>
#include <string_view>

#include "protocol/DeviceState.h"

namespace corvane {

// "CV-30 204711": a meter's detector name and serial number, one space
// apart, as the main view shows them (8-bit text), to tell one meter from
// another in one window. A part the meter has not told (DeviceState's
// "No Detector" and "N/A") is left out; empty while it told neither.
std::string MeterName(const DeviceState& state);

// The serial number the meter told, trimmed of spaces; empty while it told
// none (DeviceState's "N/A").
std::string ToldSerialNumber(const DeviceState& state);

// "Histogram: CV-30 204711": a tool window's caption with the name of its
// meter; the caption alone when the name is empty.
std::string CaptionWithMeter(std::string_view caption, std::string_view meterName);

}  // namespace corvane
