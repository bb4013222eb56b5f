/*
 * Reads and writes the text of the number dialog. ParseNumberEntry scans a leading double under
 * the classic locale and narrows it to float. TakeNumberEntry adds CheckCommandValue's check, and
 * FormatNumberEntry prints six significant digits.
 */
#include "ui/NumberEntry.h"

#include <cmath>
#include <cstdio>

#include "base/ClassicLocale.h"
#include "protocol/FormatCommandValue.h"

namespace corvane {

std::optional<float> ParseNumberEntry(const std::string& text) {
    // Caps the text that is scanned; shorter text is kept whole.
    const std::string considered = text.substr(0, 399);
    double value = 0.0;
    {
        // The classic locale makes "." the decimal point whatever the user's locale. The block
        // ends it right after the scan.
        ScopedClassicLocale cLocale;
        if (std::sscanf(considered.c_str(), "%lf", &value) != 1) return std::nullopt;
    }
    const float number = static_cast<float>(value);
    // Checked after narrowing: 1e300 is a finite double but becomes infinity as a float, so it is
    // refused.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

Result<float> TakeNumberEntry(const std::string& text) {
    const std::optional<float> number = ParseNumberEntry(text);
    if (!number) return Fail(Failure::Refused, kPleaseEnterANumber);
    const Status carried = CheckCommandValue(*number);
    // The failure from CheckCommandValue is passed on unchanged.
    if (!carried.ok()) return carried.error();
    return *number;
}

std::string FormatNumberEntry(float number) {
    char text[64];
    ScopedClassicLocale cLocale;
    // For example, 2.0475f gives "2.0475" and 1e-5f gives "1e-05".
    std::snprintf(text, sizeof text, "%.*g", 6, static_cast<double>(number));
    return text;
}

}  // namespace corvane
