/*
 * Converts numbers by C-locale rules and switches a thread's locale for a scope. One "C" locale
 * handle, made on first use and shared by every caller, serves strtod_l and ScopedClassicLocale.
 * That class installs the handle with uselocale and puts back the thread's previous locale when
 * destroyed.
 */
#include "base/ClassicLocale.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace corvane {
namespace {

locale_t CLocaleHandle() {
    static const locale_t handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return handle;
}

}  // namespace

double CAtof(const std::string& text) { return strtod_l(text.c_str(), nullptr, CLocaleHandle()); }

int CAtoi(const std::string& text) {
    // The long long result is clamped: "9999999999" gives INT_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

ScopedClassicLocale::ScopedClassicLocale() : previous_(uselocale(CLocaleHandle())) {}

ScopedClassicLocale::~ScopedClassicLocale() { uselocale(static_cast<locale_t>(previous_)); }

}  // namespace corvane
