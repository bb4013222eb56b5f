/*
 * Turns a JSON object back into a DeviceState, field by field, through Reader. Reader's Text
 * converts UTF-8 strings to single Windows-1252 bytes by way of ToWindows1252 and Windows1252Of.
 * Every field is read even after one has failed, and the first field that is missing or of the
 * wrong type names the BadData failure.
 */
#include "automation/DeviceStateFromJson.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

// The characters Windows-1252 puts at 0x80 to 0x9F (0: none there).
constexpr std::array<char32_t, 32> kHighControls = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF are the same byte in Windows-1252 (U+00E9 gives
// 0xE9). Others are looked up in kHighControls, whose index plus 0x80 is the byte. Anything else,
// including U+0080 to U+009F themselves, becomes '?'.
char Windows1252Of(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// UTF-8 (as JSON holds it) to Windows-1252.
std::string ToWindows1252(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length and its payload bits. For example, "é" is C3 A9:
        // the length is 2, c = 0xC3 & 0x1F = 0x03, and then (0x03 << 6) | (0xA9 & 0x3F) = 0xE9.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // The bound on i + k stops at the end of the input when a sequence is cut short.
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += Windows1252Of(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Reads the fields one by one and remembers the first that is missing or of
// the wrong type.
class Reader {
public:
    explicit Reader(const Json& object) : object_(object) {}

    void Number(const char* name, float& field) {
        // Any JSON number fits here, integer or not, and it is narrowed to float.
        if (const Json* v = Find(name, [](const Json& j) { return j.is_number(); })) field = v->get<float>();
    }
    void Integer(const char* name, int& field) {
        // Only a JSON integer fits here: 2.0 written as a float counts as wrong.
        if (const Json* v = Find(name, [](const Json& j) { return j.is_number_integer(); })) field = v->get<int>();
    }
    void Text(const char* name, std::string& field) {
        if (const Json* v = Find(name, [](const Json& j) { return j.is_string(); })) {
            field = ToWindows1252(v->get<std::string>());
        }
    }
    const std::string& Wrong() const { return wrong_; }

private:
    template <typename Fits>
    const Json* Find(const char* name, Fits fits) {
        const auto found = object_.find(name);
        if (found != object_.end() && fits(*found)) return &*found;
        // Only the first miss is kept, so later misses do not replace the name that is reported.
        if (wrong_.empty()) wrong_ = name;
        return nullptr;
    }

    const Json& object_;
    std::string wrong_;
};

}  // namespace

Result<DeviceState> DeviceStateFromObject(const Json& object) {
    // A non-object is refused before any field is looked at.
    if (!object.is_object()) return Fail(Failure::BadData, "The meter's state is not a JSON object.");
    DeviceState s;
    Reader read(object);
    read.Number("userMultiplier", s.userMultiplier);
    read.Number("userOffset", s.userOffset);
    read.Integer("minScale", s.minScale);
    read.Integer("wavelength", s.wavelength);
    read.Integer("wavelengthMask", s.wavelengthMask);
    read.Number("triggerLevel", s.triggerLevel);
    read.Number("firmwareVersion", s.firmwareVersion);
    read.Number("maxAnalogOutput", s.maxAnalogOutput);
    read.Integer("headVersion", s.headVersion);
    read.Integer("mode", s.mode);
    read.Integer("analogOutDelay", s.analogOutDelay);
    read.Integer("energyMode", s.energyMode);
    read.Integer("anticipation", s.anticipation);
    read.Integer("attenuator", s.attenuator);
    read.Integer("scaleShifted", s.scaleShifted);
    read.Text("detectorName", s.detectorName);
    read.Text("serialNumber", s.serialNumber);
    read.Text("versionText", s.versionText);
    // Keys outside this list are ignored, such as "droppedLines" from DeviceStateObject.
    if (!read.Wrong().empty()) {
        return Fail(Failure::BadData, "The meter's state lacks a fitting \"" + read.Wrong() + "\".");
    }
    return s;
}

}  // namespace corvane
