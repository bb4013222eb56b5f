/*
 * Builds the text of the virtual meter's replies from its configuration. Numbers go through
 * std::to_chars so no locale changes them, the head information is one line of tab-separated key
 * and value pairs, and the memory image is a series of fixed-width hexadecimal word records.
 */
#include "sim/MeterReplies.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace corvane::sim {

namespace {

std::string FormatWord(unsigned address, unsigned value) {
    std::array<char, 16> text{};
    // Both halves are cut to 16 bits and written as four upper-case hex digits after ":0", so
    // address 4 and value 0x0BB9 (3001) give ":000040BB9", ten characters.
    std::snprintf(text.data(), text.size(), ":0%04X%04X", address & 0xFFFFu, value & 0xFFFFu);
    return text.data();
}

void AddPair(std::string& line, const std::string& key, const std::string& value) {
    // The tab goes before every pair but the first, so the line neither starts nor ends with one.
    if (!line.empty()) line += '\t';
    line += key;
    line += '\t';
    line += value;
}

}  // namespace

std::string FormatNumber(double value) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6);
    return std::string(text.data(), result.ptr);
}

std::string VersionLine(float firmwareVersion) {
    std::array<char, 32> number{};
    const auto result = std::to_chars(number.data(), number.data() + number.size(),
                                      static_cast<double>(firmwareVersion), std::chars_format::fixed, 2);
    // Fixed with two decimals, so 1.25f gives "1.25" and 2.0f gives "2.00".
    return "Version " + std::string(number.data(), result.ptr) + " Corvane virtual meter";
}

std::string HeadInformationLine(const MeterConfig& config, int mode, bool extended) {
    std::string line;
    AddPair(line, "Version", std::to_string(config.headVersion));
    AddPair(line, "Name", config.name);
    AddPair(line, "Wavelength", std::to_string(config.wavelength));
    AddPair(line, "Trig Level", FormatNumber(config.triggerLevel));
    AddPair(line, "Max Analog Output", FormatNumber(config.maxAnalogOutput));
    AddPair(line, "Mode", std::to_string(mode));
    AddPair(line, "OFF", FormatNumber(config.userOffset));
    AddPair(line, "MUL", FormatNumber(config.userMultiplier));
    AddPair(line, "PWCStatus", std::to_string(config.wavelengthMask));
    AddPair(line, "MinScale", std::to_string(config.minScale));
    if (extended) {
        AddPair(line, "Anticipation", config.anticipation ? "1" : "0");
        AddPair(line, "Attenuator", std::to_string(config.attenuator));
    }
    return line;
}

std::vector<std::string> MemoryDumpLines(std::int32_t imageTypeCode, const std::string& imageText) {
    const auto code = static_cast<std::uint32_t>(imageTypeCode);
    std::vector<std::string> lines;
    // The default code 3001 gives word 4 = 0x0BB9 and word 5 = 0; a negative code is split through
    // its two's-complement bits.
    lines.push_back(FormatWord(4, code & 0xFFFFu));
    lines.push_back(FormatWord(5, code >> 16));

    // Two characters a word, the earlier one in the low byte, and a NUL at
    // the end: one more word when the text fills its last word.
    unsigned address = 6;
    // The bound <= size makes room for the NUL. "204711" (six characters) gives words 6 to 9, the
    // last one 0, while a five-character text gives words 6 to 8, with the NUL in the high byte of
    // word 8.
    for (std::size_t i = 0; i <= imageText.size(); i += 2) {
        const unsigned low = i < imageText.size() ? static_cast<unsigned char>(imageText[i]) : 0u;
        const unsigned high = i + 1 < imageText.size() ? static_cast<unsigned char>(imageText[i + 1]) : 0u;
        lines.push_back(FormatWord(address++, low | (high << 8)));
    }
    lines.push_back(":1 end");
    return lines;
}

}  // namespace corvane::sim
