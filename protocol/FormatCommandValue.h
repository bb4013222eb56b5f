#pragma once

#include <string>

namespace corvane {

// The eight-character argument text of a number sent to the meter, such as
// "00000002" for 2, "-00000.5" for -0.5 or "001.06e3" for 1064; appended to a
// four-character command name ("*TLC00000002"). Three significant digits, an
// exponent without "+" or leading zeros, padded with zeros after the sign and
// cut to eight characters. Always "." as the decimal point, whatever the
// process locale. Magnitudes of 1e10 and more come out cut short (the meter
// is never sent such values from the menus).
std::string FormatCommandValue(float value);

}  // namespace corvane
