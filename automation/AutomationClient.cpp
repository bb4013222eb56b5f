/*
 * Client end of the automation socket. Connect checks the socket folder, then connects to the
 * port's socket path. Send writes one request line in full. ReadLine returns answer lines one at a
 * time from a buffer. received_ and taken_ carry the bytes read past the returned line over to the
 * next call, so a read that brings several lines serves several calls.
 */
#include "automation/AutomationClient.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

#include "automation/SocketPath.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

// An answer longer than this is not one of ours.
constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

// The text gives the numeric error code in parentheses, followed by the system's message for that
// code.
Error SocketFailure(const std::string& what, int code) {
    return Fail(Failure::OsError,
                what + ": (" + std::to_string(code) + ") " + std::error_code(code, std::system_category()).message(),
                code);
}

}  // namespace

Result<AutomationClient> AutomationClient::Connect(const std::string& portName) {
    if (const Status folder = CheckSocketFolder(SocketFolder()); !folder.ok()) return folder.error();
    Result<UniqueFd> connected = ConnectTo(SocketPathFor(portName));
    if (!connected.ok()) return connected.error();
    return AutomationClient(std::move(connected).value());
}

// Opens a connection and drops it at once; any failure of Connect counts as not served.
bool AutomationClient::Served(const std::string& portName) { return Connect(portName).ok(); }

Status AutomationClient::Send(const std::string& request) {
    const std::string line = request + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        // MSG_NOSIGNAL makes a closed peer show up as an error return instead of a SIGPIPE that
        // would end the process. A short write loops on from where it stopped.
        const ssize_t n = ::send(fd_.Get(), line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SocketFailure("Cannot write to the automation socket", errno);
        written += static_cast<std::size_t>(n);
    }
    return Success();
}

Result<std::string> AutomationClient::ReadLine(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // A line already buffered is returned without touching the socket, and taken_ moves past
        // its "\n".
        if (const std::size_t end = received_.find('\n', taken_); end != std::string::npos) {
            std::string line = received_.substr(taken_, end - taken_);
            taken_ = end + 1;
            return line;
        }
        // Only a part of a line is left: it moves to the front.
        received_.erase(0, taken_);
        taken_ = 0;
        if (received_.size() > kMaxAnswerBytes) return Fail(Failure::BadData, "The answer is too long.");
        // The time left is recomputed on every pass, so retries after EINTR or partial reads never
        // stretch the overall timeout. A zero timeout fails here unless a line was already
        // buffered.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Fail(Failure::TimedOut, "No answer came from the automation socket in time.");
        pollfd polled{fd_.Get(), POLLIN, 0};
        const int ready = ::poll(&polled, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return SocketFailure("Cannot wait for the automation socket", errno);
        // An interrupted or expired poll goes round again, and the deadline check above ends the
        // wait.
        if (ready <= 0) continue;
        char buffer[16384];
        const ssize_t n = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
        if (n == 0) return Fail(Failure::NotConnected, "The serving program closed the connection.");
        if (n < 0 && errno != EINTR) return SocketFailure("Cannot read from the automation socket", errno);
        if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace corvane
