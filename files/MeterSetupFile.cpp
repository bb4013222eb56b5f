#include "files/MeterSetupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/MeterSetupFormat.h"
#include "files/WholeFile.h"

namespace corvane {
namespace {

Error OsFailure(const std::string& path, const char* what) {
    const int error = errno;
    return Fail(Failure::OsError, path + " could not be " + what + ": " + std::strerror(error) + ".", error);
}

// Reads from an open descriptor until the file ends or more than `most` bytes are in.
Result<std::string> ReadUpTo(int fd, const std::string& path, std::size_t most) {
    std::string text;
    char buffer[16 * 1024];
    while (text.size() <= most) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return OsFailure(path, "read");
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// The start of a regular file, up to a little more than `most` bytes (more
// than `most` says the file is longer). Opened with O_NONBLOCK, so a FIFO in
// the file's place is refused, never waited on.
Result<std::string> ReadStart(const std::string& path, std::size_t most) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Fail(Failure::NotFound, path + " was not found.");
        return OsFailure(path, "opened");
    }
    struct stat info {};
    Result<std::string> read = Fail(Failure::BadData, path + " is not a regular file.");
    if (::fstat(fd, &info) != 0) {
        read = OsFailure(path, "read");
    } else if (S_ISREG(info.st_mode)) {
        read = ReadUpTo(fd, path, most);
    }
    ::close(fd);
    return read;
}

}  // namespace

Status WriteMeterSetup(const std::string& path, const MeterSetup& setup) {
    const Result<std::string> text = FormatMeterSetup(setup);
    if (!text.ok()) return Fail(Failure::BadData, path + " was not written: " + text.error().text);
    return WriteWholeFile(path, text.value());
}

Result<MeterSetup> ReadMeterSetup(const std::string& path) {
    const Result<std::string> text = ReadStart(path, kLongestMeterSetup);
    if (!text.ok()) return text.error();
    if (text.value().size() > kLongestMeterSetup) {
        return Fail(Failure::BadData, path + " is over " + std::to_string(kLongestMeterSetup >> 20) +
                                          " MiB, too long for a set-up file.");
    }
    Result<MeterSetup> setup = ParseMeterSetup(text.value());
    if (!setup.ok()) return Fail(Failure::BadData, path + ": " + setup.error().text);
    return setup;
}

bool IsMeterSetupFile(const std::string& path) {
    const Result<std::string> head = ReadStart(path, kMeterSetupMagic.size() + 2);
    return head.ok() && IsMeterSetupHead(head.value());
}

}  // namespace corvane
