#include "automation/DeviceStateJson.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "base/Windows1252Text.h"

namespace corvane {
namespace {

// 0.1f as 0.1, not as the double nearest the float (0.10000000149011612).
double Shortest(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    double widened = 0.0;
    std::from_chars(text, result.ptr, widened);
    return widened;
}

}  // namespace

nlohmann::ordered_json DeviceStateObject(const DeviceState& s, long droppedLines) {
    nlohmann::ordered_json json;
    json["userMultiplier"] = Shortest(s.userMultiplier);
    json["userOffset"] = Shortest(s.userOffset);
    json["minScale"] = s.minScale;
    json["wavelength"] = s.wavelength;
    json["wavelengthMask"] = s.wavelengthMask;
    json["triggerLevel"] = Shortest(s.triggerLevel);
    json["firmwareVersion"] = Shortest(s.firmwareVersion);
    json["maxAnalogOutput"] = Shortest(s.maxAnalogOutput);
    json["headVersion"] = s.headVersion;
    json["mode"] = s.mode;
    json["analogOutDelay"] = s.analogOutDelay;
    json["energyMode"] = s.energyMode;
    json["anticipation"] = s.anticipation;
    json["attenuator"] = s.attenuator;
    json["scaleShifted"] = s.scaleShifted;
    json["detectorName"] = ToUtf8FromWindows1252(s.detectorName);
    json["serialNumber"] = ToUtf8FromWindows1252(s.serialNumber);
    json["versionText"] = ToUtf8FromWindows1252(s.versionText);
    json["droppedLines"] = droppedLines;
    return json;
}

std::string DeviceStateJson(const DeviceState& state, long droppedLines) {
    return DeviceStateObject(state, droppedLines).dump(2);
}

nlohmann::ordered_json ReadingObject(const TakenReading& reading) {
    nlohmann::ordered_json json;
    json["t"] = reading.secondsSinceConnect;
    json["value"] = Shortest(reading.value);
    json["unit"] = reading.energy ? "J" : "W";
    return json;
}

std::string ReadingJson(const TakenReading& reading) { return ReadingObject(reading).dump(); }

}  // namespace corvane
