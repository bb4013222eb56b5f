/*
 * Builds the shared JSON for a DeviceState and for a reading. ordered_json keeps keys in the order
 * they are set, so the output lists fields in the order they are assigned here. The string forms
 * only dump those objects.
 */
#include "automation/DeviceStateJson.h"

#include <nlohmann/json.hpp>

#include "base/FloatWidening.h"
#include "base/Windows1252Text.h"

namespace corvane {

nlohmann::ordered_json DeviceStateObject(const DeviceState& s, long droppedLines) {
    nlohmann::ordered_json json;
    // The float fields go through WidenAsWritten, so the double that JSON stores matches the
    // float's shortest written form.
    json["userMultiplier"] = WidenAsWritten(s.userMultiplier);
    json["userOffset"] = WidenAsWritten(s.userOffset);
    json["minScale"] = s.minScale;
    json["wavelength"] = s.wavelength;
    json["wavelengthMask"] = s.wavelengthMask;
    json["triggerLevel"] = WidenAsWritten(s.triggerLevel);
    json["firmwareVersion"] = WidenAsWritten(s.firmwareVersion);
    json["maxAnalogOutput"] = WidenAsWritten(s.maxAnalogOutput);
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
    // DeviceStateFromObject ignores this key, so it does not come back in a round trip.
    json["droppedLines"] = droppedLines;
    return json;
}

std::string DeviceStateJson(const DeviceState& state, long droppedLines) {
    return DeviceStateObject(state, droppedLines).dump(2);
}

nlohmann::ordered_json ReadingObject(const TakenReading& reading) {
    nlohmann::ordered_json json;
    json["t"] = reading.secondsSinceConnect;
    json["value"] = WidenAsWritten(reading.value);
    // Energy readings are in joules; all others are in watts.
    json["unit"] = reading.energy ? "J" : "W";
    return json;
}

// dump() without an indent keeps the whole object on one line.
std::string ReadingJson(const TakenReading& reading) { return ReadingObject(reading).dump(); }

}  // namespace corvane
