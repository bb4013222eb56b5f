/*
 * Gives the web token from its file, or makes and writes a new one. LoadOrMakeWebToken stats the
 * path: an existing file goes to ReadToken, which checks who may read it before reading the token.
 * A missing file leads to making its folder, drawing random bytes as hex and creating the file
 * with mode 0600. Each failure carries the OS error text and code, or a BadData message naming the
 * path.
 */
#include "automation/WebToken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace corvane {
namespace {

constexpr std::size_t kTokenBytes = 16;

Error OsFailure(const std::string& what, int code) {
    return Fail(Failure::OsError, what + ": " + std::strerror(code) + ".", code);
}

// Each byte becomes two hex digits, high half first: 0xa7 gives "a7", so 16 bytes give 32
// characters.
Result<std::string> NewToken() {
    unsigned char bytes[kTokenBytes];
    // A short read or an error from getrandom is a failure; there is no retry.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        return OsFailure("Cannot make a web token (getrandom)", errno);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token += kDigits[byte >> 4];
        token += kDigits[byte & 0x0f];
    }
    return token;
}

Result<WebToken> ReadToken(const std::string& path, const struct stat& info) {
    // Any group or other permission bit, or an owner other than the calling user, refuses the file
    // before it is opened.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != ::getuid()) {
        return Fail(Failure::BadData, "The web token file " + path +
                                          " may be read by others: make it the user's alone (chmod 600) or delete "
                                          "it for a new token.");
    }
    std::ifstream file(path);
    std::string token;
    std::getline(file, token);
    // Only the first line is taken; fewer than 16 characters there, as with an empty file, counts
    // as no token.
    if (token.size() < 16) {
        return Fail(Failure::BadData, "The web token file " + path + " holds no token: delete it for a new one.");
    }
    return WebToken{token, false};
}

}  // namespace

std::string WebTokenPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/corvane/web-token";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/corvane/web-token";
}

Result<WebToken> LoadOrMakeWebToken(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return ReadToken(path, info);
    // Any stat failure other than a missing file is reported rather than met by writing a new
    // file.
    if (errno != ENOENT) return OsFailure("Cannot read the web token file " + path, errno);

    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The folder is made, and set to 0700, only when absent; an existing folder keeps its
    // permissions.
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) return OsFailure("Cannot make the folder " + folder.string(), error.value());
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    Result<std::string> token = NewToken();
    if (!token.ok()) return token.error();
    // O_EXCL makes the open fail if the file appeared since the stat, so an existing file is never
    // overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return OsFailure("Cannot write the web token file " + path, errno);
    const std::string line = token.value() + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    // errno is kept before close, which may change it.
    const int code = errno;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        return OsFailure("Cannot write the web token file " + path, code);
    }
    return WebToken{token.value(), true};
}

}  // namespace corvane
