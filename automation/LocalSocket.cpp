/*
 * Wraps AF_UNIX stream sockets by path. ListenAt checks that the path fits sockaddr_un and clears
 * what is there through ClearStaleSocket. ProbeListener's connect tells a live listener (Busy,
 * named through PeerOf and PeerName) from a dead one (ECONNREFUSED, unlinked). ListenAt then
 * binds, sets the mode to 0600 and listens. ConnectTo maps connect errors to NotFound,
 * NotConnected or OsError, and each descriptor made here is held by a UniqueFd that closes it.
 */
#include "automation/LocalSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace corvane {
namespace {

Error SystemFailure(Failure kind, const std::string& what, int code) {
    const std::string reason = std::error_code(code, std::system_category()).message();
    // The text reads "what: (code) reason". The errno is kept in the error only for OsError, so a
    // Busy made from EADDRINUSE carries 0.
    return Fail(kind, what + ": (" + std::to_string(code) + ") " + reason, kind == Failure::OsError ? code : 0);
}

Result<sockaddr_un> AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so the longest path is one byte shorter
    // than its size (107 bytes for Linux's 108).
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return Fail(Failure::CallerMistake, "The socket path " + path + " is too long for a local socket (at most " +
                                                std::to_string(sizeof address.sun_path - 1) + " bytes).");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

Result<UniqueFd> NewSocket(int flags) {
    // SOCK_CLOEXEC keeps the descriptor from passing to programs this process starts.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
    if (!fd.Valid()) return SystemFailure(Failure::OsError, "Cannot make a local socket", errno);
    return fd;
}

// Busy, naming who listens at path, when somebody does; success with the
// connect's errno in `code` otherwise.
Status ProbeListener(const std::string& path, const sockaddr_un& address, int& code) {
    Result<UniqueFd> probe = NewSocket(0);
    if (!probe.ok()) return probe.error();
    const int fd = probe.value().Get();
    // A connect that succeeds means a live listener; the probe descriptor closes when probe goes
    // out of scope.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        code = errno;
        return Success();
    }
    const Result<PeerProcess> peer = PeerOf(fd);
    const std::string who =
        peer.ok() ? " by " + PeerName(peer.value()) + " (pid " + std::to_string(peer.value().pid) + ")" : "";
    return Fail(Failure::Busy, path + " is served already" + who + ".");
}

// What is at path: nothing (ENOENT), a socket nobody listens on (removed), or
// Busy when somebody does.
Status ClearStaleSocket(const std::string& path, const sockaddr_un& address) {
    struct stat status {};
    // lstat is used, not stat, so a symbolic link at path is judged itself and not what it points
    // to.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return Success();
        return SystemFailure(Failure::OsError, "Cannot look at " + path, errno);
    }
    if (!S_ISSOCK(status.st_mode)) return Fail(Failure::Refused, path + " is there and is not a socket: left alone.");
    int code = 0;
    if (const Status probed = ProbeListener(path, address, code); !probed.ok()) return probed;
    // Only ECONNREFUSED shows a socket with no listener; any other connect failure leaves the file
    // in place.
    if (code != ECONNREFUSED) return SystemFailure(Failure::OsError, "Cannot try the socket " + path, code);
    // ENOENT is tolerated because the file may have gone between the probe and here.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return SystemFailure(Failure::OsError, "Cannot remove the stale socket " + path, errno);
    }
    return Success();
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without the self-check, Reset would close the very descriptor that is about to be taken
    // back.
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Result<PeerProcess> PeerOf(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return SystemFailure(Failure::OsError, "Cannot learn who is at the other end of the socket", errno);
    }
    PeerProcess peer;
    peer.pid = credentials.pid;
    // When comm cannot be opened, getline fails and program stays empty, which PeerName words as
    // "a program".
    std::ifstream comm("/proc/" + std::to_string(credentials.pid) + "/comm");
    std::getline(comm, peer.program);
    return peer;
}

std::string PeerName(const PeerProcess& peer) {
    if (peer.program == "corvane") return "the desktop program";
    return peer.program.empty() ? "a program" : peer.program;
}

Status CheckNobodyListens(const std::string& path) {
    const Result<sockaddr_un> address = AddressOf(path);
    if (!address.ok()) return Success();  // nobody can listen there either
    int code = 0;
    return ProbeListener(path, address.value(), code);
}

Result<UniqueFd> ListenAt(const std::string& path, int backlog) {
    const Result<sockaddr_un> address = AddressOf(path);
    if (!address.ok()) return address.error();
    // Clearing comes before bind because bind fails with EADDRINUSE on any file at the path. A
    // listener that appears in between still shows up as Busy.
    if (const Status cleared = ClearStaleSocket(path, address.value()); !cleared.ok()) return cleared.error();
    Result<UniqueFd> made = NewSocket(SOCK_NONBLOCK);
    if (!made.ok()) return made.error();
    UniqueFd fd = std::move(made).value();
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address.value()), sizeof address.value()) != 0) {
        return SystemFailure(errno == EADDRINUSE ? Failure::Busy : Failure::OsError, "Cannot bind " + path, errno);
    }
    // The folder is the user's own already; the socket is too.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.Get(), backlog) != 0) {
        // errno is saved before unlink, which may overwrite it. The socket file is removed so that
        // no socket without a listener is left behind.
        const int code = errno;
        ::unlink(path.c_str());
        return SystemFailure(Failure::OsError, "Cannot listen on " + path, code);
    }
    return fd;
}

Result<UniqueFd> ConnectTo(const std::string& path) {
    const Result<sockaddr_un> address = AddressOf(path);
    if (!address.ok()) return address.error();
    Result<UniqueFd> made = NewSocket(0);
    if (!made.ok()) return made.error();
    UniqueFd fd = std::move(made).value();
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address.value()), sizeof address.value()) != 0) {
        const int code = errno;
        if (code == ENOENT) return Fail(Failure::NotFound, "There is no socket " + path + ".");
        if (code == ECONNREFUSED) return SystemFailure(Failure::NotConnected, "Nobody serves " + path, code);
        return SystemFailure(Failure::OsError, "Cannot connect to " + path, code);
    }
    return fd;
}

}  // namespace corvane
