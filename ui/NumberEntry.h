#pragma once

#include <optional>
#include <string>

#include "base/Result.h"

namespace corvane {

// Shown when a typed entry is not a number.
inline constexpr const char* kPleaseEnterANumber = "Please enter a number.";

// Reads a typed number the way the number dialog does: the leading number of
// the text (its first 399 characters), leading blanks skipped and anything
// after the number ignored ("7 volts" gives 7), narrowed to single
// precision. No number, or one that is not finite ("nan", "inf", or too
// large for a float), gives nothing.
std::optional<float> ParseNumberEntry(const std::string& text);

// What the dialog's OK takes: the number ParseNumberEntry reads, or Refused
// with the message to show while the dialog stays open: "Please enter a
// number." when there is none, "Please enter a number between -1e10 and
// 1e10." when the meter's commands cannot carry it (CheckCommandValue).
Result<float> TakeNumberEntry(const std::string& text);

// The text the dialog opens with: "%.*g" with six significant digits.
std::string FormatNumberEntry(float number);

}  // namespace corvane
