#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualMeter.h"

namespace corvane::sim {

// The text of the meter's replies and readings, without their "\r\n".

// A number as "%.6g" writes it, whatever the locale: "0.0123", "1e-05".
std::string FormatNumber(double value);

// "*VER": "Version 1.25 Corvane virtual meter".
std::string VersionLine(float firmwareVersion);

// "*F01" and "*F02": tab-separated keys and values, starting with
// "Version"; the extended form ("*F02") adds "Anticipation" and "Attenuator".
std::string HeadInformationLine(const MeterConfig& config, int mode, bool extended);

// "*CMD": word records ":0AAAAVVVV" (hexadecimal word address and value) for
// words 4 and 5 (the type code, low half first) and for the text from word 6
// on (the earlier character in the low byte, NUL-terminated), then the end
// line ":1 end". The closing "ACK" is not included.
std::vector<std::string> MemoryDumpLines(std::int32_t imageTypeCode, const std::string& imageText);

}  // namespace corvane::sim
