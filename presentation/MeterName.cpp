/*
 * Builds a meter's display name and a window caption from its detector name and serial number,
 * leaving out any part still equal to a default-constructed DeviceState's value.
 */
#include "presentation/MeterName.h"

namespace corvane {
namespace {

// A default DeviceState holds exactly the values of a meter that has told nothing.
const DeviceState kUntold;

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    // Empty or all-space text trims to empty, so it counts as untold.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The part as the meter told it; empty while it is the state's default.
std::string_view Told(std::string_view part, std::string_view untold) {
    // The comparison is made before trimming, so only an exact match with the default counts as
    // untold.
    return part == untold ? std::string_view() : Trimmed(part);
}

}  // namespace

std::string MeterName(const DeviceState& state) {
    const std::string_view name = Told(state.detectorName, kUntold.detectorName);
    const std::string_view serial = Told(state.serialNumber, kUntold.serialNumber);
    if (name.empty() || serial.empty()) return std::string(name.empty() ? serial : name);
    return std::string(name) + ' ' + std::string(serial);
}

std::string ToldSerialNumber(const DeviceState& state) {
    return std::string(Told(state.serialNumber, kUntold.serialNumber));
}

std::string CaptionWithMeter(std::string_view caption, std::string_view meterName) {
    if (meterName.empty()) return std::string(caption);
    return std::string(caption) + ": " + std::string(meterName);
}

}  // namespace corvane
