#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "base/TickSource.h"
#include "measure/AlarmDetector.h"
#include "measure/AlarmLimits.h"
#include "session/AlarmNews.h"

namespace corvane {

// One meter's alarms as its session keeps them: the detector of the limits
// set (measure/AlarmDetector.h), fed with each reading on the receive pump
// and with the meter's going and coming, timed by the session's tick source;
// what it tells comes back as AlarmNews on the wall clock, for the session to
// pass on. Without limits it judges nothing, not even a meter away.
//
// Threads: every call takes the watch's lock, a leaf, and returns; the news
// is told by the caller with the lock released.
class AlarmWatch {
public:
    explicit AlarmWatch(const TickSource& ticks);

    // New limits, judged from the next reading on by a new detector (the
    // alarms in force end untold); none: no alarms. Refused, and nothing
    // changed, as CheckAlarmLimits refuses.
    [[nodiscard]] Status SetLimits(const std::optional<AlarmLimits>& limits);
    std::optional<AlarmLimits> Limits() const;
    // Limits are set: a cheap check for the pump.
    bool Armed() const { return armed_.load(); }

    // A reading in W (energy false) or J. A band set in the other unit does
    // not judge it: the meter changed its mode, and a power band says nothing
    // of a pulse's energy.
    std::vector<AlarmNews> NewReading(float value, bool energy);
    // The meter went away or came back; unit is the meter's as last known.
    std::optional<AlarmNews> MeterAway(const std::string& unit);
    std::optional<AlarmNews> MeterBack(const std::string& unit);
    // The meter was let go on purpose: the alarms in force end untold and the
    // statistics' windows start empty; the limits stay.
    void Forget();

    // The alarms in force, each as its crossing was told.
    std::vector<AlarmNews> Active() const;

private:
    std::optional<AlarmNews> MeterChange(bool away, const std::string& unit);
    double SecondsLocked();
    AlarmNews NewsLocked(const AlarmEvent& event, const std::string& unit, double now);
    void KeepActiveLocked(const AlarmNews& news);

    const TickSource& ticks_;
    std::atomic<bool> armed_{false};
    mutable std::mutex mutex_;  //!< Protects everything below; a leaf.
    std::optional<AlarmDetector> detector_;
    std::uint32_t lastTick_ = 0;
    std::uint64_t elapsedMilliseconds_ = 0;  // since the watch began: the tick wraps, this does not
    std::vector<AlarmNews> active_;
};

}  // namespace corvane
