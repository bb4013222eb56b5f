#pragma once

#include <optional>
#include <string>

#include "base/Result.h"

namespace corvane {

// Shown when a typed entry is not a number.
inline constexpr const char* kPleaseEnterANumber = "Please enter a number.";

// Shown when a number was typed with a decimal comma.
inline constexpr const char* kDecimalSignIsAPoint =
    "Please enter a number; the decimal sign is a point (1.5, not 1,5).";

// Reads a typed number the way the number dialog, the command line and the
// automation socket take it: the whole text, blanks at either end aside, is
// one decimal number written with a point ("-3.5", "1e-05"), narrowed to
// single precision, whatever the process locale. Anything else gives
// nothing: text after the number ("7 volts", "12abc", "1e3x"), a comma
// ("1,5"), hexadecimal ("0x10"), and numbers that are not finite ("nan",
// "inf", or too large for a float).
std::optional<float> ParseNumberEntry(const std::string& text);

// What the dialog's OK takes: the number ParseNumberEntry reads, or Refused
// with the message to show while the dialog stays open: "Please enter a
// number." when there is none (kDecimalSignIsAPoint when the text would be
// one with a point for its comma), "Please enter a number between -1e10 and
// 1e10." when the meter's commands cannot carry it (CheckCommandValue).
Result<float> TakeNumberEntry(const std::string& text);

// The text the dialog opens with: "%.*g" with six significant digits.
std::string FormatNumberEntry(float number);

}  // namespace corvane
