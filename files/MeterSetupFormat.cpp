/*
 * Writes a MeterSetup as set-up file text and recognises the first line of such a file.
 * FormatMeterSetup checks the set-up first, then writes the magic and version line, two comment
 * lines, the focus, and a section for each meter, each derived reading and the combined choices.
 * Indices kept 0-based are written from 1. Each layout is encoded to its 224 bytes and written as
 * 448 lowercase hex digits.
 */
#include "files/MeterSetupFormat.h"

#include <cstdint>

#include "files/LayoutRecordCodec.h"

namespace corvane {
namespace {

std::string HexOf(const LayoutRecordBytes& bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        // High nibble first: byte 0x0a becomes "0a", so 224 bytes give 448 digits.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

// "key = value", or "key =" for an empty value: no line ends in a space.
void AddLine(std::string& text, std::string_view key, std::string_view value) {
    text += key;
    // An empty value is written "port =", never with a trailing space.
    text += value.empty() ? " =" : " = ";
    text += value;
    text += '\n';
}

void AddNumber(std::string& text, std::string_view key, std::int64_t value) {
    AddLine(text, key, std::to_string(value));
}

void AddMeter(std::string& text, const SetupMeter& meter) {
    text += "\n[meter]\n";
    AddLine(text, "port", meter.port);
    AddLine(text, "serial", meter.serialNumber);
    AddLine(text, "layout", HexOf(EncodeLayoutRecord(meter.layout)));
    // Limits are left out when empty; every other key is always written.
    if (!meter.alarmLimits.empty()) AddLine(text, "limits", meter.alarmLimits);
}

void AddDerived(std::string& text, const DerivedReading& derived) {
    text += "\n[derived]\n";
    AddLine(text, "kind", DerivedKeyword(derived.kind));
    // Stored indices count from 0, the file counts from 1: index 0 is written as "a = 1".
    AddNumber(text, "a", static_cast<std::int64_t>(derived.a + 1));
    AddNumber(text, "b", static_cast<std::int64_t>(derived.b + 1));
}

void AddCombined(std::string& text, const SetupCombined& combined) {
    text += "\n[combined]\n";
    AddNumber(text, "interval_ms", combined.intervalMs);
    AddLine(text, "folder", combined.folder);
}

}  // namespace

Result<std::string> FormatMeterSetup(const MeterSetup& setup) {
    // Checked first, so no text is built for a set-up that could not be read back as it is.
    if (Status checked = CheckMeterSetup(setup); !checked.ok()) return checked.error();
    std::string text = std::string(kMeterSetupMagic) + " " + std::to_string(kMeterSetupVersion) + "\n";
    text += "# Corvane's set-up of several meters. Lines starting with # are comments.\n";
    text += "# Meters are numbered from 1 in the order of their [meter] sections.\n";
    AddNumber(text, "focus", static_cast<std::int64_t>(setup.focus + 1));
    for (const SetupMeter& meter : setup.meters) AddMeter(text, meter);
    for (const DerivedReading& derived : setup.derived) AddDerived(text, derived);
    AddCombined(text, setup.combined);
    return text;
}

bool IsMeterSetupHead(std::string_view firstBytes) {
    const std::size_t magic = kMeterSetupMagic.size();
    // Needs the magic, a space and a digit; only the first digit is looked at, so "corvane-setup
    // 12" passes here and the full version is read by ParseMeterSetup.
    return firstBytes.size() > magic + 1 && firstBytes.starts_with(kMeterSetupMagic) && firstBytes[magic] == ' ' &&
           firstBytes[magic + 1] >= '0' && firstBytes[magic + 1] <= '9';
}

}  // namespace corvane
