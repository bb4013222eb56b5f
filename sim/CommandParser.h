#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::sim {

// Length of a command's name: '*' and three characters, such as "*PWC".
inline constexpr std::size_t kCommandNameLength = 4;

// Number of argument characters that follow a command name: 5 for "*PWC",
// 8 for "*TLC", "*AOB", "*AOD", "*OFF" and "*MUL", 0 for the other commands
// the meter knows, and -1 for a name it does not know.
int ArgumentLength(std::string_view name);

// Frames commands out of the bytes a client writes. Commands have no
// terminator: a name of four characters starting with '*' and a fixed-width
// argument. Bytes outside a command are skipped, a '*' always starts a new
// command (dropping a partial one), and a command that is not complete within
// the time-out after its '*' is dropped. An unknown name completes at once, so
// the meter can refuse it.
class CommandParser {
public:
    using Clock = std::chrono::steady_clock;

    explicit CommandParser(std::chrono::milliseconds timeout = std::chrono::milliseconds{500});

    // Takes one byte received at `now`; returns the command it completes,
    // with its argument (such as "*PWC01064").
    std::optional<std::string> Feed(char byte, Clock::time_point now);
    void Reset();

private:
    std::chrono::milliseconds timeout_;
    std::string partial_;
    std::size_t expectedLength_ = 0;  // known once the name is complete
    Clock::time_point started_{};
};

}  // namespace corvane::sim
