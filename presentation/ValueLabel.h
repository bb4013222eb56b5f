#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A chart's value label: the value, taken in single precision as a reading
// is, with its prefix on the scale chosen for it, one decimal more than a
// reading shows, and the unit ("12.30 mW"); "Out" and no unit when its
// absolute value lies beyond the largest scale. 8-bit text: the micro prefix
// is the byte 0xB5.
std::string ValueLabelText(double value, std::string_view unit);

}  // namespace corvane
