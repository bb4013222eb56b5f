#pragma once

#include <string>

namespace corvane {

// Number conversions with the C library's rules and the "C" locale, whatever
// locale the process runs in: the meter and our files always use "." as the
// decimal point, while a desktop toolkit may set LC_NUMERIC from the
// environment (where "0.5" would read as 0).

// atof: the leading decimal number of the text, 0 when there is none.
double CAtof(const std::string& text);
// atoi: the leading decimal integer of the text, 0 when there is none;
// clamped to the int range instead of overflowing.
int CAtoi(const std::string& text);
// A double narrowed to int by truncation toward zero, clamped to the int
// range (NaN gives 0), as a C cast would do for values that fit.
int TruncateToInt(double value);

// Makes the calling thread use the "C" locale while it lives.
class ScopedClassicLocale {
public:
    ScopedClassicLocale();
    ~ScopedClassicLocale();
    ScopedClassicLocale(const ScopedClassicLocale&) = delete;
    ScopedClassicLocale& operator=(const ScopedClassicLocale&) = delete;

private:
    void* previous_;
};

}  // namespace corvane
