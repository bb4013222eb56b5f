#pragma once

#include <clocale>
#include <string>

#include "tests/support/PrivateLocale.h"

namespace corvane::test {

// Puts the process into French (fr_FR, in UTF-8 or another character set)
// while it lives, as a French desktop session does: the system's error texts
// then have accents. Restores the locale after. When the locale is not
// installed it compiles it into a private folder with localedef and points
// LOCPATH at it; Active() is false only when neither works.
class FrenchLocale {
public:
    explicit FrenchLocale(const std::string& charset = "UTF-8")
        : name_("fr_FR." + charset), saved_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, name_.c_str()) != nullptr ||
                  (UsePrivateLocale("fr_FR", charset) && std::setlocale(LC_ALL, name_.c_str()) != nullptr);
        if (!active_) std::setlocale(LC_ALL, saved_.c_str());
    }
    ~FrenchLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    FrenchLocale(const FrenchLocale&) = delete;
    FrenchLocale& operator=(const FrenchLocale&) = delete;

    bool Active() const { return active_; }

private:
    std::string name_;
    std::string saved_;
    bool active_ = false;
};

}  // namespace corvane::test
