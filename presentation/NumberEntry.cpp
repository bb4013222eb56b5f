/*
 * Reads and writes the number dialog's entries. ParseNumberEntry hands the text to ParseReading.
 * TakeNumberEntry adds the choice of message and the command-range check, and FormatNumberEntry
 * writes the text the dialog opens with.
 */
#include "presentation/NumberEntry.h"

#include <cmath>
#include <cstdio>

#include "base/ClassicLocale.h"
#include "protocol/FormatCommandValue.h"
#include "protocol/ReadingText.h"

namespace corvane {

namespace {

// "1,5" would be a number with a point for its one comma.
bool HasDecimalComma(std::string text) {
    const std::size_t comma = text.find(',');
    // Only a single comma is tried: "1,5" becomes "1.5" and parses, so the message names the
    // decimal point; "1,000,5" gets the plain message.
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return false;
    text[comma] = '.';
    return ParseReading(text).has_value();
}

}  // namespace

std::optional<float> ParseNumberEntry(const std::string& text) { return ParseReading(text); }

Result<float> TakeNumberEntry(const std::string& text) {
    const std::optional<float> number = ParseNumberEntry(text);
    if (!number) return Fail(Failure::Refused, HasDecimalComma(text) ? kDecimalSignIsAPoint : kPleaseEnterANumber);
    const Status carried = CheckCommandValue(*number);
    if (!carried.ok()) return carried.error();
    return *number;
}

std::string FormatNumberEntry(float number) {
    char text[64];
    ScopedClassicLocale cLocale;
    std::snprintf(text, sizeof text, "%.*g", 6, static_cast<double>(number));
    return text;
}

}  // namespace corvane
