#pragma once

#include <chrono>

#include "session/MeterSession.h"

namespace corvane::test {

// A session's waits cut short for tests on the virtual meter: a quick pump,
// a reply time-out of 400 ms, no settle pause after opening.
inline SessionTimings FastSessionTimings() {
    SessionTimings timings;
    timings.link.pumpPeriod = std::chrono::milliseconds(5);
    timings.link.replyTimeout = std::chrono::milliseconds(400);
    timings.link.disconnectSettle = std::chrono::milliseconds(20);
    timings.connectSettle = std::chrono::milliseconds(0);
    return timings;
}

}  // namespace corvane::test
