#pragma once

#include <string>

#include "base/Result.h"

namespace corvane {

// The eight-character argument text of a number sent to the meter, such as
// "00000002" for 2, "-00000.5" for -0.5 or "001.06e3" for 1064; appended to a
// four-character command name ("*TLC00000002"). Three significant digits, an
// exponent without "+" or leading zeros, padded with zeros after the sign and
// cut to eight characters. Always "." as the decimal point, whatever the
// process locale. Magnitudes of 1e10 and more come out cut short ("4.94e+01"
// for 4.94e14): CheckCommandValue refuses them before a command is built.
std::string FormatCommandValue(float value);

// The smallest magnitude whose text would be cut short.
inline constexpr float kCommandValueLimit = 1e10f;
// The message a refused value shows, in the number dialog and on the command line.
inline constexpr const char* kCommandValueOutOfRange = "Please enter a number between -1e10 and 1e10.";

// Success when FormatCommandValue's text means the value: a finite number of
// magnitude below 1e10. Otherwise Refused, with kCommandValueOutOfRange.
[[nodiscard]] Status CheckCommandValue(float value);

}  // namespace corvane
