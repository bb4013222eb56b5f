#pragma once

#include <optional>
#include <vector>

#include "base/Result.h"
#include "measure/AlarmCondition.h"
#include "measure/AlarmEvent.h"
#include "measure/AlarmLimits.h"
#include "measure/SlidingStatistics.h"

namespace corvane {

// Judges one meter's readings by its AlarmLimits: each alarm is told once
// when it begins and once when it ends (AlarmEvent), after its hold time and
// with its hysteresis (AlarmCondition). The band judges every reading; the
// statistic limits judge the statistics of the readings of their windows
// (SlidingStatistics: at most 600 slots a minute of the longest window,
// 48 bytes each, however fast the meter reads; nothing is kept without a
// statistic limit), once a reading opens a new 100 ms slot and once the
// window has filled. A meter gone away is an alarm of its own, told at once
// and ended when it is back; the gap ends the runs being held and empties
// the windows, which fill again after it, while the alarms in force stay
// until readings show their end. New limits take a new detector.
//
// Time is seconds of a steady clock that the caller gives with each call, so
// tests feed their own. Not thread-safe: its owner guards it.
class AlarmDetector {
public:
    // Refused as CheckAlarmLimits refuses.
    static Result<AlarmDetector> Create(const AlarmLimits& limits);

    const AlarmLimits& Limits() const { return limits_; }

    // A reading at seconds (never earlier than the one before): the alarms it
    // begins or ends, in this order: the reading above and below its band,
    // RMS stability, PTP stability, the drift rising and falling. A value that
    // is not a finite number is not judged.
    std::vector<AlarmEvent> NewReading(double value, double seconds);

    // The meter went away at seconds: the MeterAway crossing, or nothing when
    // it is away already.
    std::optional<AlarmEvent> MeterAway(double seconds);
    // It is back: the MeterAway clearing, or nothing when it was not away.
    std::optional<AlarmEvent> MeterBack(double seconds);

    // The alarms in force, each as the crossing that began it, in the order
    // NewReading tells them, a meter away last; for a display such as "above
    // 12.90 mW since 10:31:02". An alarm whose clearing is being held is in
    // force.
    std::vector<AlarmEvent> Active() const;

private:
    struct Watched {
        AlarmKind kind;
        double windowSeconds;  // 0 for the reading
        AlarmCondition condition;
    };

    explicit AlarmDetector(const AlarmLimits& limits);
    void Watch(AlarmKind kind, double windowSeconds, AlarmSide side, double limit, AlarmDamping damping);
    static AlarmEvent EventOf(const Watched& watched, const AlarmCondition::Told& told);
    void JudgeStatistics(double seconds, std::vector<AlarmEvent>& events);

    AlarmLimits limits_;
    std::vector<Watched> watched_;
    SlidingStatistics statistics_;
    bool keepsStatistics_ = false;
    std::optional<double> awaySince_;
};

}  // namespace corvane
