/*
 * Checks the connection clock. It is started at one 32-bit tick and fed later ticks, and it must
 * add up the elapsed seconds across the tick counter's wrap. The pane text shows the total as
 * hours, minutes and seconds with whole days dropped, or "Disconnected".
 */
#include "presentation/ConnectionClock.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ConnectionClock, PaneShowsHoursMinutesAndSecondsWithoutWholeDays) {
    struct Case {
        std::uint32_t startTick;
        std::uint64_t elapsedMs;
        std::string text;
    } cases[] = {
        {5000, 0, "Connected : 00:00:00"},
        {5000, 1000, "Connected : 00:00:01"},
        {5000, 3605000, "Connected : 01:00:05"},
        {5000, 25ull * 3600 * 1000, "Connected : 01:00:00"},
        {0xFFFFF000u, 10000, "Connected : 00:00:10"},  // across the tick count's wrap
    };
    for (const Case& c : cases) {
        ConnectionClock clock;
        clock.Start(c.startTick);
        // The frame's timer ticks every 300 ms; large jumps must add up too.
        std::uint64_t done = 0;
        while (done < c.elapsedMs) {
            // Ticks advance at most one hour at a time. Each difference stays far inside 32 bits,
            // and the total still reaches 25 hours.
            const std::uint64_t step = std::min<std::uint64_t>(c.elapsedMs - done, 3600000);
            done += step;
            // The cast wraps like the real tick count, so the last case goes 0xFFFFF000 past zero
            // to 0x00001710.
            clock.Tick(static_cast<std::uint32_t>(c.startTick + done));
        }
        EXPECT_EQ(ConnectionPaneText(true, clock.ConnectedSeconds()), c.text) << c.elapsedMs;
    }
    // When disconnected, the seconds are ignored.
    EXPECT_EQ(ConnectionPaneText(false, 42), "Disconnected");
}

}  // namespace
}  // namespace corvane
