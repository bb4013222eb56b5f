#include "base/ClassicLocaleFormat.h"

#include <locale.h>

#include <cstdio>
#include <vector>

namespace corvane {

namespace {

// Made once and kept for the life of the process: formatting may be asked for
// until the very end, so the locale object is never freed.
locale_t CNumericLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the C locale for the lifetime of the object.
class ScopedCNumericLocale {
public:
    ScopedCNumericLocale() {
        if (const locale_t c = CNumericLocale(); c != static_cast<locale_t>(nullptr)) {
            previous_ = uselocale(c);
        }
    }
    ~ScopedCNumericLocale() {
        if (previous_ != static_cast<locale_t>(nullptr)) {
            uselocale(previous_);
        }
    }
    ScopedCNumericLocale(const ScopedCNumericLocale&) = delete;
    ScopedCNumericLocale& operator=(const ScopedCNumericLocale&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// Runs print(buffer, size) once into a stack buffer and, for the rare text that
// does not fit (a huge number in fixed notation), once more into one of the
// right size.
template <typename Print>
void PrintInto(std::string& out, Print print) {
    const ScopedCNumericLocale cLocale;
    char small[64];
    const int length = print(small, sizeof small);
    if (length < 0) {
        out.clear();
        return;
    }
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof small) {
        out.assign(small, size);
        return;
    }
    std::vector<char> large(size + 1);
    print(large.data(), large.size());
    out.assign(large.data(), size);
}

}  // namespace

void FormatInClassicLocale(std::string& out, const char* format, double number) {
    PrintInto(out, [&](char* buffer, std::size_t size) { return std::snprintf(buffer, size, format, number); });
}

void FormatInClassicLocale(std::string& out, const char* format, double number, const char* text) {
    PrintInto(out, [&](char* buffer, std::size_t size) { return std::snprintf(buffer, size, format, number, text); });
}

}  // namespace corvane
