#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// How long the link has been open, for the status bar's connection pane.
// It follows a 32-bit millisecond tick count that wraps every 49.7 days, so
// it adds up the differences between ticks instead of subtracting the tick
// at connection from the tick now: the time stays right across a wrap.
class ConnectionClock {
public:
    // The link has just been opened (after its settling pause).
    void Start(std::uint32_t tick);
    // The frame's timer: advances the count to this tick.
    void Tick(std::uint32_t tick);
    bool Started() const { return started_; }
    std::int64_t ConnectedSeconds() const { return static_cast<std::int64_t>(elapsedMs_ / 1000); }

private:
    bool started_ = false;
    std::uint32_t lastTick_ = 0;
    std::uint64_t elapsedMs_ = 0;
};

// "Connected : HH:MM:SS" (the hours without whole days) while connected,
// else "Disconnected".
std::string ConnectionPaneText(bool connected, std::int64_t connectedSeconds);

}  // namespace corvane
