/*
 * Accumulates the connection time from tick gaps and writes the connection pane's text.
 */
#include "presentation/ConnectionClock.h"

#include <cstdio>

namespace corvane {

void ConnectionClock::Start(std::uint32_t tick) {
    started_ = true;
    lastTick_ = tick;
    elapsedMs_ = 0;
}

void ConnectionClock::Tick(std::uint32_t tick) {
    if (!started_) return;
    // Unsigned subtraction gives the right gap across a wrap: a tick of 5 after 0xFFFFFFFE adds 7.
    elapsedMs_ += static_cast<std::uint32_t>(tick - lastTick_);  // wraps like the tick count
    lastTick_ = tick;
}

std::string ConnectionPaneText(bool connected, std::int64_t connectedSeconds) {
    if (!connected) return "Disconnected";
    // Negative seconds show as 00:00:00; hours wrap at 24, so 90000 s reads 01:00:00.
    const std::int64_t seconds = connectedSeconds < 0 ? 0 : connectedSeconds;
    char text[48];
    std::snprintf(text, sizeof text, "Connected : %02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

}  // namespace corvane
