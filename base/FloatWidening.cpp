/*
 * Round-trips through the shortest decimal text: 0.1f writes as "0.1", which parses as the double
 * 0.1.
 */
#include "base/FloatWidening.h"

#include <charconv>

namespace corvane {

double WidenAsWritten(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double widened = 0.0;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

}  // namespace corvane
