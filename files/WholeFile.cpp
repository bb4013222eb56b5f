/*
 * Writes a file through a hidden temporary one in the target's folder. WriteWholeFile creates it
 * with mkostemp, fills it through WriteAll, sets its mode, closes it and renames it over the
 * target. OsFailure turns errno into the Error that each step reports, and any failure unlinks the
 * temporary.
 */
#include "files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace corvane {
namespace {

Error OsFailure(const std::string& path, const char* what) {
    // errno is copied first, because the string building below could overwrite it.
    const int error = errno;
    return Fail(Failure::OsError, path + " could not be " + what + ": " + std::strerror(error) + ".", error);
}

// The process's file-creation mask, read without changing it (umask(2)
// would, for a moment, for every thread); the strictest mask when unknown.
mode_t CreationMask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 0077;
}

Status WriteAll(int fd, const std::string& path, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        // An interrupted write is retried, and a zero-byte write counts as a failure so the loop
        // cannot spin.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return OsFailure(path, "written");
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return Success();
}

}  // namespace

Status WriteWholeFile(const std::string& path, std::string_view text) {
    const std::filesystem::path target(path);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return OsFailure(path, "opened for writing");
    Status written = WriteAll(fd, path, text);
    // mkostemp creates the file as 0600, so the mode is set here: a mask of 022 gives 0644.
    if (written.ok() && ::fchmod(fd, 0666 & ~CreationMask()) != 0) written = OsFailure(path, "written");
    // close always runs, but its error is kept only when no earlier step failed.
    if (::close(fd) != 0 && written.ok()) written = OsFailure(path, "written");
    if (written.ok() && ::rename(temporary.c_str(), path.c_str()) != 0) written = OsFailure(path, "written");
    if (!written.ok()) ::unlink(temporary.c_str());
    return written;
}

}  // namespace corvane
