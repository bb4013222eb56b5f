#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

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
                  (BuildPrivateLocale(charset) && std::setlocale(LC_ALL, name_.c_str()) != nullptr);
        if (!active_) std::setlocale(LC_ALL, saved_.c_str());
    }
    ~FrenchLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    FrenchLocale(const FrenchLocale&) = delete;
    FrenchLocale& operator=(const FrenchLocale&) = delete;

    bool Active() const { return active_; }

private:
    // A folder of compiled locales, removed when the process ends.
    struct PrivateFolder {
        std::string path;
        ~PrivateFolder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };

    // One folder for each locale: the C library remembers a locale it did
    // not find along a LOCPATH, so a new one goes along a new LOCPATH.
    bool BuildPrivateLocale(const std::string& charset) const {
        static std::map<std::string, PrivateFolder> folders;
        PrivateFolder& folder = folders[name_];
        if (folder.path.empty()) {
            char path[] = "/tmp/corvane-locale-XXXXXX";
            if (mkdtemp(path) == nullptr) return false;
            folder.path = path;
            const std::string command =
                "localedef -i fr_FR -f " + charset + " '" + folder.path + "/" + name_ + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) return false;
        }
        setenv("LOCPATH", folder.path.c_str(), 1);
        return true;
    }

    std::string name_;
    std::string saved_;
    bool active_ = false;
};

}  // namespace corvane::test
