#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvane::test {

// Puts the process into a locale that writes 1.5 as "1,5" while it lives,
// as a desktop session may, and restores the locale after. When no such
// locale is installed it compiles one (German) into a private folder with
// localedef and points LOCPATH at it; Active() is false only when neither
// works.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        active_ = UseInstalled() || (BuildPrivateLocale() && UseInstalled());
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

    // A folder of compiled locales, removed when the process ends.
    struct PrivateFolder {
        std::string path;
        ~PrivateFolder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };

    static bool BuildPrivateLocale() {
        static PrivateFolder folder;
        if (folder.path.empty()) {
            char name[] = "/tmp/corvane-locale-XXXXXX";
            if (mkdtemp(name) == nullptr) return false;
            folder.path = name;
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + folder.path + "/de_DE.UTF-8' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) return false;
        }
        setenv("LOCPATH", folder.path.c_str(), 1);
        return true;
    }

    std::string saved_;
    bool active_ = false;
};

}  // namespace corvane::test
