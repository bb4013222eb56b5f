/*
 * Maps a port name to a per-user socket path and checks the folder that will hold it. SafePortName
 * turns the port's device path into one file-name segment. SocketFolder picks the runtime folder
 * from the environment, or a per-uid folder under /tmp, and SocketPathFor joins the two.
 * PrepareSocketFolder creates the folder with mode 0700 when it is absent, then hands it to
 * CheckSocketFolder, which must pass before a socket is placed there.
 */
#include "automation/SocketPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "serial/SerialPort.h"

namespace corvane {
namespace {

bool IsSafeByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Builds an OsError whose text holds the errno number and the system's message for it, as "WHAT:
// (CODE) MESSAGE", and keeps the code itself in the error.
Error SystemFailure(const std::string& what, int code) {
    const std::string reason = std::error_code(code, std::system_category()).message();
    return Fail(Failure::OsError, what + ": (" + std::to_string(code) + ") " + reason, code);
}

}  // namespace

std::string SafePortName(const std::string& portName) {
    const std::string path = portName == "sim" ? portName : SerialPort::PortPath(portName);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    // Starts at 1 when the path begins with "/", so "/dev/ttyUSB0" gives "dev-ttyUSB0" rather than
    // "-dev-ttyUSB0".
    for (std::size_t i = !path.empty() && path.front() == '/' ? 1 : 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '/') {
            name += '-';
        } else if (IsSafeByte(c)) {
            name += static_cast<char>(c);
        } else {
            // The high nibble comes first: a space, 0x20, gives "%20", and "%" itself is escaped
            // too, as "%25".
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 0x0F];
        }
    }
    return name;
}

std::string SocketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') return std::string(runtime) + "/corvane";
    return "/tmp/corvane-" + std::to_string(::getuid());
}

std::string SocketPathFor(const std::string& portName) {
    return SocketFolder() + "/" + SafePortName(portName) + ".sock";
}

Status CheckSocketFolder(const std::string& folder) {
    struct stat status {};
    // lstat rather than stat, so a symbolic link at the path is judged as a link and refused below
    // instead of being followed.
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT) return Fail(Failure::NotFound, "The folder " + folder + " is not there.");
        return SystemFailure("Cannot look at " + folder, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return Fail(Failure::Refused, folder + " is not a folder (a link or a file): the automation socket stays out.");
    }
    if (status.st_uid != ::getuid()) {
        return Fail(Failure::Refused, "The folder " + folder + " belongs to another user (uid " +
                                          std::to_string(status.st_uid) + "): the automation socket stays out.");
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Fail(Failure::Refused,
                    "The folder " + folder + " is writable by others: the automation socket stays out.");
    }
    return Success();
}

Status PrepareSocketFolder() {
    const std::string folder = SocketFolder();
    // EEXIST is no error here: an existing folder, or any other file at that path, is left to
    // CheckSocketFolder to judge.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return SystemFailure("Cannot create the folder " + folder, errno);
    }
    return CheckSocketFolder(folder);
}

}  // namespace corvane
