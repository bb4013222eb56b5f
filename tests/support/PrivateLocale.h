#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace corvane::test {

// Compiles the locale `source` ("fr_FR") in `charset` ("UTF-8") with
// localedef into a private folder, named `source.charset`, and points LOCPATH
// at that folder; false when it cannot. The folders are removed when the
// process ends. Each locale gets a folder of its own: the C library
// remembers a locale it did not find along a LOCPATH, so a new one goes along
// a new LOCPATH.
inline bool UsePrivateLocale(const std::string& source, const std::string& charset) {
    struct PrivateFolder {
        std::string path;
        ~PrivateFolder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static std::map<std::string, PrivateFolder> folders;
    const std::string name = source + "." + charset;
    PrivateFolder& folder = folders[name];
    if (folder.path.empty()) {
        char path[] = "/tmp/corvane-locale-XXXXXX";
        if (mkdtemp(path) == nullptr) return false;
        folder.path = path;
        const std::string command =
            "localedef -i " + source + " -f " + charset + " '" + folder.path + "/" + name + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
    }
    setenv("LOCPATH", folder.path.c_str(), 1);
    return true;
}

}  // namespace corvane::test
