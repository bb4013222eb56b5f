#pragma once

#include <sys/types.h>

#include <string>

#include "base/Result.h"

namespace corvane {

// Local stream sockets (AF_UNIX) by path: the listening end and the
// connecting end of the automation socket, and who is at the other end.

// A descriptor that closes when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Reset();

private:
    int fd_ = -1;
};

// The program at the other end of a connected socket.
struct PeerProcess {
    pid_t pid = 0;
    std::string program;  // its /proc/PID/comm ("corvane-cli"); "" when that cannot be read
};

// Who is at the other end of a connected local socket (SO_PEERCRED).
Result<PeerProcess> PeerOf(int fd);

// "the desktop program" for Corvane's window, else the program's name
// ("corvane-cli"), for a sentence such as "attached to corvane-cli (pid 7)".
std::string PeerName(const PeerProcess& peer);

// Busy, naming who serves it (as ListenAt says it), when a live program
// listens at path; success otherwise (nothing there, a socket left behind).
// Nothing is removed.
Status CheckNobodyListens(const std::string& path);

// A listening, non-blocking socket at path, which is then 0600. A socket left
// there by a program that ended (nobody listens: ECONNREFUSED) is removed
// first; a live one is Busy, naming who serves it; anything else at path is
// Refused and left alone.
Result<UniqueFd> ListenAt(const std::string& path, int backlog);

// A blocking connection to the socket at path. NotFound when nothing is
// there, NotConnected when nobody listens.
Result<UniqueFd> ConnectTo(const std::string& path);

}  // namespace corvane
