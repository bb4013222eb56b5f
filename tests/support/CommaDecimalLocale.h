#pragma once

#include <clocale>
#include <cstdio>
#include <string>

#include "tests/support/PrivateLocale.h"

namespace corvane::test {

// Puts the process into a locale that writes 1.5 as "1,5" while it lives,
// as a desktop session may, and restores the locale after. When no such
// locale is installed it compiles one (German) into a private folder with
// localedef and points LOCPATH at it; Active() is false only when neither
// works.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        active_ = UseInstalled() || (UsePrivateLocale("de_DE", "UTF-8") && UseInstalled());
        if (!active_) std::setlocale(LC_ALL, saved_.c_str());
    }
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool Active() const { return active_; }

private:
    static bool UseInstalled() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) == nullptr) continue;
            char printed[16];
            std::snprintf(printed, sizeof printed, "%.1f", 1.5);
            if (std::string(printed) == "1,5") return true;
        }
        return false;
    }

    std::string saved_;
    bool active_ = false;
};

}  // namespace corvane::test
