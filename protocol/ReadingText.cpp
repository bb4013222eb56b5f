/*
 * Decides whether a meter line is a reading and gives its value. Blanks are trimmed at both ends,
 * and the rest must match the decimal grammar, checked character by character. Only then is it
 * converted and checked against the range of a float.
 */
#include "protocol/ReadingText.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/ClassicLocale.h"
#include "protocol/LineSplitter.h"

namespace corvane {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves past the digits at position; returns how many there were.
std::size_t SkipDigits(std::string_view text, std::size_t& position) {
    const std::size_t start = position;
    while (position < text.size() && IsDigit(text[position])) ++position;
    return position - start;
}

void SkipSign(std::string_view text, std::size_t& position) {
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
}

// [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits], nothing else.
bool IsDecimalNumber(std::string_view text) {
    std::size_t position = 0;
    SkipSign(text, position);
    std::size_t digits = SkipDigits(text, position);
    if (position < text.size() && text[position] == '.') {
        ++position;
        digits += SkipDigits(text, position);
    }
    // digits counts both sides of the point, so "5." and ".5" pass while ".", "+" and "-." are
    // rejected.
    if (digits == 0) return false;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        SkipSign(text, position);
        // An exponent marker must be followed by digits, so "1e" and "1e+" are rejected.
        if (SkipDigits(text, position) == 0) return false;
    }
    return position == text.size();
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<float> ParseReading(std::string_view line) {
    const std::string_view text = TrimBlanks(line);
    if (!IsDecimalNumber(text)) return std::nullopt;
    // For "1e39" the double is 1e39, above a float's largest value of about 3.4e38, so the check
    // below gives nothing.
    const double value = CAtof(std::string(text));
    // Beyond a float's range the reading would become infinite.
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) return std::nullopt;
    return static_cast<float>(value);
}

}  // namespace corvane
