#pragma once

#include <optional>
#include <string>

namespace corvane {

// Shown when a typed entry is not a number.
inline constexpr const char* kPleaseEnterANumber = "Please enter a number.";

// Reads a typed number the way the number dialog does: the leading number of
// the text (its first 399 characters), leading blanks skipped and anything
// after the number ignored ("7 volts" gives 7), narrowed to single
// precision. No number, or one that is not finite ("nan", "inf", or too
// large for a float), gives nothing.
std::optional<float> ParseNumberEntry(const std::string& text);

// The text the dialog opens with: "%.*g" with six significant digits.
std::string FormatNumberEntry(float number);

}  // namespace corvane
