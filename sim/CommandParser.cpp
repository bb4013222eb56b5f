/*
 * Looks up a command's argument width in a fixed table and frames commands byte by byte. Feed
 * keeps the bytes from a '*' onward in partial_, learns the full length once four characters are
 * in, and returns the whole command when that length is reached, leaving the parser empty.
 */
#include "sim/CommandParser.h"

#include <array>

namespace corvane::sim {

namespace {

struct CommandShape {
    std::string_view name;
    int argumentLength;
};

constexpr std::array<CommandShape, 22> kCommands{{
    {"*PWC", 5}, {"*TLC", 8}, {"*AOB", 8}, {"*AOD", 8}, {"*OFF", 8}, {"*MUL", 8}, {"*VER", 0}, {"*F01", 0},
    {"*F02", 0}, {"*SNN", 0}, {"*CMD", 0}, {"*CAU", 0}, {"*CSU", 0}, {"*CMW", 0}, {"*CMX", 0}, {"*SOU", 0},
    {"*ANT", 0}, {"*ANF", 0}, {"*ATT", 0}, {"*ATF", 0}, {"*KPA", 0}, {"*NAM", 0},
}};

}  // namespace

int ArgumentLength(std::string_view name) {
    for (const CommandShape& command : kCommands) {
        if (command.name == name) return command.argumentLength;
    }
    return -1;
}

CommandParser::CommandParser(std::chrono::milliseconds timeout) : timeout_(timeout) {}

void CommandParser::Reset() {
    partial_.clear();
    expectedLength_ = 0;
}

std::optional<std::string> CommandParser::Feed(char byte, Clock::time_point now) {
    // The time-out counts from the '*', so a slow command is dropped before this byte is looked
    // at.
    if (!partial_.empty() && now - started_ > timeout_) Reset();
    if (byte == '*') {
        Reset();
        partial_.push_back(byte);
        started_ = now;
        return std::nullopt;
    }
    if (partial_.empty()) return std::nullopt;

    partial_.push_back(byte);
    if (partial_.size() == kCommandNameLength) {
        const int argument = ArgumentLength(partial_);
        expectedLength_ = kCommandNameLength + static_cast<std::size_t>(argument > 0 ? argument : 0);
    }
    // Until the name is complete expectedLength_ is still 0, hence the first test. For example,
    // "*PWC01064" completes at its ninth byte (4 + 5), while an unknown name gets -1, clamped to
    // 0, and completes at its fourth.
    if (partial_.size() < kCommandNameLength || partial_.size() < expectedLength_) return std::nullopt;

    std::string command = std::move(partial_);
    Reset();
    return command;
}

}  // namespace corvane::sim
