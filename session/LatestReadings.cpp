/*
 * Keeps, per followed session, the last value its listener gave and the clock's time of it. Follow
 * adds one listener per session, Take overwrites or appends that session's entry under the lock,
 * Latest looks it up, and Forget removes the listener and then the entry.
 */
#include "session/LatestReadings.h"

#include <algorithm>
#include <chrono>

#include "session/MeterSession.h"

namespace corvane {

LatestReadings::LatestReadings(Clock clock) : clock_(std::move(clock)) {
    if (!clock_) {
        // Milliseconds of the steady clock since its epoch; only differences count.
        clock_ = [] {
            const auto since = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
        };
    }
}

LatestReadings::~LatestReadings() {
    while (!listeners_.empty()) Forget(*listeners_.back().first);
}

void LatestReadings::Follow(MeterSession& session) {
    const auto followed = [&session](const auto& entry) { return entry.first == &session; };
    // A session followed already keeps its one listener.
    if (std::any_of(listeners_.begin(), listeners_.end(), followed)) return;
    const MeterSession* const key = &session;
    const int id = session.AddReadingListener([this, key](const TakenReading& reading) { Take(*key, reading.value); });
    listeners_.emplace_back(&session, id);
}

void LatestReadings::Forget(MeterSession& session) {
    const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                 [&session](const auto& entry) { return entry.first == &session; });
    if (it == listeners_.end()) return;
    session.RemoveReadingListener(it->second);  // no call of the listener runs after this
    listeners_.erase(it);
    std::lock_guard lock(mutex_);
    // The entry goes after the listener, so no late reading brings it back; Latest then gives
    // nothing until a new reading comes.
    std::erase_if(latest_, [&session](const auto& entry) { return entry.first == &session; });
}

std::optional<TimedReading> LatestReadings::Latest(const MeterSession& session) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, reading] : latest_) {
        if (key == &session) return reading;
    }
    return std::nullopt;
}

std::int64_t LatestReadings::Now() const { return clock_(); }

void LatestReadings::Take(const MeterSession& session, double value) {
    // Timed before the lock is taken, so the clock is not read under it.
    const TimedReading reading{value, clock_()};
    std::lock_guard lock(mutex_);
    for (auto& [key, latest] : latest_) {
        if (key == &session) {
            latest = reading;
            return;
        }
    }
    // A session's first reading appends its entry.
    latest_.emplace_back(&session, reading);
}

}  // namespace corvane
