#pragma once

#include <optional>
#include <string_view>

namespace corvane {

// The value of a line of the meter when the line is a reading: the whole
// line, blanks at either end aside, is a decimal number as the meter writes
// it (an optional sign, digits with an optional point, or a point and
// digits, and an optional exponent "e" or "E" with an optional sign and
// digits) that is finite as a float. Read with "." as the decimal point
// whatever the process locale. Nothing for anything else: "nan", "inf",
// "1e999", "12.3.4", "0x10", "1,5", "12 mW", an empty line.
std::optional<float> ParseReading(std::string_view line);

}  // namespace corvane
