#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "measure/DerivedReading.h"

namespace corvane {

class MeterSession;

// The latest reading of each of several meters and when it came, timed by one
// clock for all of them: what a window shows of the meters together (derived
// readings, a graph of every meter). Only a listener; each meter keeps its
// own session.
//
// Threads: a session's receive pump calls the listener, which stores the
// reading and its time under a leaf lock and returns. Any thread asks
// Latest. Follow and Forget come from one thread (the window's).
class LatestReadings {
public:
    // Milliseconds of a steady clock; only differences count.
    using Clock = std::function<std::int64_t()>;

    // clock: the system's steady clock when empty.
    explicit LatestReadings(Clock clock = {});
    // Forgets every session.
    ~LatestReadings();
    LatestReadings(const LatestReadings&) = delete;
    LatestReadings& operator=(const LatestReadings&) = delete;

    // Listens to a session's readings until Forget (or destruction); a
    // session followed already is left as it is. The session must outlive
    // the following.
    void Follow(MeterSession& session);
    // Stops listening; once it returns, no reading of the session comes in.
    void Forget(MeterSession& session);

    // The session's latest reading since it was followed, timed by Now.
    std::optional<TimedReading> Latest(const MeterSession& session) const;
    // The clock's time now.
    std::int64_t Now() const;

    // What the listener does: a reading of the session, timed now.
    void Take(const MeterSession& session, double value);

private:
    Clock clock_;
    std::vector<std::pair<MeterSession*, int>> listeners_;  // the followers' thread only

    mutable std::mutex mutex_;  // a leaf: protects latest_
    std::vector<std::pair<const MeterSession*, TimedReading>> latest_;
};

}  // namespace corvane
