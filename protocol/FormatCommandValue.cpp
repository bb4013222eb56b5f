#include "protocol/FormatCommandValue.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/ClassicLocale.h"

namespace corvane {
namespace {

constexpr std::size_t kArgumentLength = 8;

// The C library writes at least two exponent digits ("1e-05"); the argument
// rules below are made for at least three ("1e-005"), so widen to three.
std::string WithThreeDigitExponent(std::string text) {
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return text;
    std::size_t digits = e + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    const std::size_t count = text.size() - digits;
    if (count < 3) text.insert(digits, 3 - count, '0');
    return text;
}

// printf's general format of the value with the C locale's decimal point and
// a three-digit exponent.
std::string PrintGeneral(const char* format, float value) {
    char buffer[64];
    {
        const ScopedClassicLocale cLocale;
        std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
    }
    return WithThreeDigitExponent(buffer);
}

// Replaces every occurrence, left to right; true when there was one.
bool ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    bool replaced = false;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        replaced = true;
    }
    return replaced;
}

// "1.06e+003" -> "1.06e3", "1e-005" -> "1e-5"; an exponent of two digits
// ("1.23e-012") costs a digit of the mantissa instead: "1e-12".
std::string ShortExponentForm(float value) {
    std::string text = PrintGeneral("%.3g", value);
    ReplaceAll(text, "e+00", "e");
    ReplaceAll(text, "e-00", "e-");
    if (ReplaceAll(text, "e-0", "e-")) {
        text = PrintGeneral("%.1g", value);
        ReplaceAll(text, "e-0", "e-");
    }
    return text;
}

}  // namespace

std::string FormatCommandValue(float value) {
    // An offset of 0 is sent negated; -0 must still read "00000000".
    if (value == 0.0f) value = 0.0f;
    std::string text = ShortExponentForm(value);
    const std::size_t padAt = value < 0.0f ? 1 : 0;
    if (text.size() < kArgumentLength) text.insert(padAt, kArgumentLength - text.size(), '0');
    text.resize(kArgumentLength);
    return text;
}

Status CheckCommandValue(float value) {
    if (std::isfinite(value) && std::fabs(value) < kCommandValueLimit) return Success();
    return Fail(Failure::Refused, kCommandValueOutOfRange);
}

}  // namespace corvane
