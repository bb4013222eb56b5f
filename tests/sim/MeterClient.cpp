/*
 * Implements the test-side serial client. The constructor opens the device in raw mode. Write()
 * sends a command one byte at a time. Fill() is the only place that reads from the device, and it
 * appends whatever arrives to pending_. ReadLine() cuts complete "\r\n" lines out of pending_ and
 * calls Fill() until its deadline. ReadLinesFor() and Ask() are both built on ReadLine().
 */
#include "MeterClient.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace corvane::sim::testing {

using Clock = std::chrono::steady_clock;

MeterClient::MeterClient(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A failed open leaves fd_ at -1, which IsOpen() reports; no other member checks it.
    if (fd_ < 0) return;
    termios settings{};
    tcgetattr(fd_, &settings);
    // Raw mode passes the meter's bytes through unchanged, so "\r\n" and NUL bytes reach pending_
    // as sent.
    cfmakeraw(&settings);
    tcsetattr(fd_, TCSANOW, &settings);
}

MeterClient::~MeterClient() {
    if (fd_ >= 0) ::close(fd_);
}

void MeterClient::Write(const std::string& text) {
    for (char byte : text) {
        // Retries a write that a signal interrupted.
        while (::write(fd_, &byte, 1) < 0 && errno == EINTR) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
}

bool MeterClient::Fill(Clock::time_point deadline) {
    // Rounding up keeps a sub-millisecond remainder from becoming a zero poll timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0 || !(entry.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    // Bytes after the first "\r\n" stay in pending_ for later ReadLine() calls.
    pending_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

std::optional<std::string> MeterClient::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (const auto end = pending_.find("\r\n"); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            // Drops the line together with its two-byte terminator.
            pending_.erase(0, end + 2);
            return line;
        }
        if (!Fill(deadline)) return std::nullopt;
    }
}

std::vector<std::string> MeterClient::ReadLinesFor(std::chrono::milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    std::vector<std::string> lines;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return lines;
        // Each wait is clipped to what remains of the overall duration.
        std::optional<std::string> line = ReadLine(left);
        if (!line) return lines;
        lines.push_back(std::move(*line));
    }
}

std::optional<std::string> MeterClient::Ask(const std::string& command) {
    Write(command);
    return ReadLine();
}

}  // namespace corvane::sim::testing
