#pragma once

// A bare POSIX client of the virtual meter for the tests: opens the device
// as a serial port would be, writes commands one byte at a time and reads
// "\r\n"-ended lines with a deadline.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvane::sim::testing {

class MeterClient {
public:
    explicit MeterClient(const std::string& path);
    ~MeterClient();
    MeterClient(const MeterClient&) = delete;
    MeterClient& operator=(const MeterClient&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Writes the text one byte at a time with about 1 ms between bytes.
    void Write(const std::string& text);
    // The next line without its "\r\n", or nothing by the deadline.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::milliseconds{1000});
    // Every line that arrives until the given time has passed.
    std::vector<std::string> ReadLinesFor(std::chrono::milliseconds duration);
    // Writes the command and reads the first line of its reply.
    std::optional<std::string> Ask(const std::string& command);

private:
    bool Fill(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::string pending_;
};

}  // namespace corvane::sim::testing
