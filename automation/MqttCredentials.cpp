#include "automation/MqttCredentials.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

std::string Named(const std::string& path) { return "The MQTT password file " + path; }

Error Unreadable(const std::string& path, int error) {
    return Fail(error == ENOENT ? Failure::NotFound : Failure::OsError,
                Named(path) + " could not be read: " + std::strerror(error) + ".", error);
}

// Regular files and pipes (a FIFO, or the shell's <(...)) hold a password;
// a folder, a device or a socket does not, and is not even opened: opening a
// serial port or a tape has effects of its own.
std::optional<Error> UnfitKind(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) return Fail(Failure::BadData, Named(path) + " is a folder.");
    if (!S_ISREG(mode) && !S_ISFIFO(mode)) {
        return Fail(Failure::BadData, Named(path) + " is not a regular file (a device or a socket).");
    }
    return std::nullopt;
}

// The owner's business only, as ssh wants of a private key: said, not refused.
std::string ModeWarning(const std::string& path, mode_t mode) {
    if ((mode & (S_IRGRP | S_IROTH)) == 0) return "";
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
    return Named(path) + " can be read by other users (mode " + octal +
           "); it is used, but make it yours alone: chmod 600 " + path;
}

// Reads until the first '\n', the end of the file or kMqttPasswordFileMostBytes
// bytes, whichever comes first. The descriptor is non-blocking: a pipe whose
// writer says nothing is waited for `wait`, never longer.
Result<std::string> ReadFirstLine(int fd, const std::string& path, std::chrono::milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    std::string text;
    char buffer[512];
    while (text.find('\n') == std::string::npos && text.size() < kMqttPasswordFileMostBytes) {
        const std::size_t want = std::min(sizeof buffer, kMqttPasswordFileMostBytes - text.size());
        const ssize_t got = read(fd, buffer, want);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) return text;  // the end of the file, or a pipe whose writer has gone
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Unreadable(path, errno);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            return Fail(Failure::TimedOut,
                        Named(path) + " gave no line within " + std::to_string(wait.count()) + " ms.");
        }
    }
    return text;
}

// The file's kind as opened: it may have been replaced since it was looked at.
Result<mode_t> OpenedMode(int fd, const std::string& path) {
    struct stat opened {};
    if (fstat(fd, &opened) != 0) return Unreadable(path, errno);
    if (std::optional<Error> unfit = UnfitKind(path, opened.st_mode)) return *unfit;
    return opened.st_mode;
}

// The first line, without its end ('\n', or "\r\n").
Result<std::string> FirstLine(const std::string& text, const std::string& path) {
    const std::size_t end = text.find('\n');
    if (end == std::string::npos && text.size() >= kMqttPasswordFileMostBytes) {
        return Fail(Failure::BadData, Named(path) + " has no line end within its first " +
                                          std::to_string(kMqttPasswordFileMostBytes) +
                                          " bytes; a password is one short line.");
    }
    std::string line = text.substr(0, end);
    if (line.find('\0') != std::string::npos) {
        return Fail(Failure::BadData, Named(path) + " holds a NUL byte in its first line; a password is text.");
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return Fail(Failure::BadData, Named(path) + " has no password on its first line.");
    return line;
}

Result<std::string> PasswordIn(const std::string& path, std::chrono::milliseconds pipeWait, std::string& warning) {
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) return Unreadable(path, errno);
    if (std::optional<Error> unfit = UnfitKind(path, named.st_mode)) return *unfit;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Unreadable(path, errno);
    const Result<mode_t> mode = OpenedMode(fd, path);
    const Result<std::string> text = mode.ok() ? ReadFirstLine(fd, path, pipeWait) : mode.error();
    close(fd);
    if (!text.ok()) return text.error();
    Result<std::string> line = FirstLine(text.value(), path);
    if (line.ok()) warning = ModeWarning(path, mode.value());
    return line;
}

}  // namespace

std::optional<std::string> MqttPasswordFromEnvironment() {
    const char* value = std::getenv(kMqttPasswordVariable);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Result<MqttCredentials> MqttCredentialsFor(const std::string& user, const std::string& passwordFile,
                                           const std::optional<std::string>& environmentPassword,
                                           std::chrono::milliseconds pipeWait) {
    if (user.empty()) {
        if (!passwordFile.empty()) return Fail(Failure::CallerMistake, "--mqtt-password-file needs --mqtt-user.");
        return MqttCredentials{};
    }
    if (passwordFile.empty()) return MqttCredentials{user, environmentPassword.value_or(""), ""};
    std::string warning;
    Result<std::string> password = PasswordIn(passwordFile, pipeWait, warning);
    if (!password.ok()) return password.error();
    return MqttCredentials{user, std::move(password).value(), std::move(warning)};
}

}  // namespace corvane
