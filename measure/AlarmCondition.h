#pragma once

#include <optional>

#include "measure/AlarmEvent.h"
#include "measure/AlarmLimits.h"

namespace corvane {

// One limit on one side with its hold time and hysteresis (AlarmDamping),
// judging a value at a time: it tells a crossing once, when values beyond
// the limit have lasted the hold time, and its clearing once, when values
// back inside the limit by the hysteresis have lasted the hold time. A value
// that breaks either run (one back inside while a crossing is being held, one
// not inside by the hysteresis while a clearing is) starts it over, so noise
// at the edge tells nothing. With a hold time of 0 the value that begins a
// run ends it at once.
class AlarmCondition {
public:
    // What was told: the value and time that began the run the hold time
    // confirmed.
    struct Told {
        AlarmChange change = AlarmChange::Crossing;
        double value = 0.0;
        double seconds = 0.0;
    };

    AlarmCondition(AlarmSide side, double limit, AlarmDamping damping);

    AlarmSide Side() const { return side_; }
    double Limit() const { return limit_; }

    // A value at seconds of a steady clock, never earlier than the one before.
    std::optional<Told> Judge(double value, double seconds);

    // The values stopped for a while (the meter went away): a run being held
    // starts over with the next value; an alarm stays an alarm.
    void Interrupt();

    // In alarm, including while a clearing is being held; then the crossing
    // that began it.
    std::optional<Told> Alarm() const;

private:
    enum class State { Normal, HoldingCrossing, InAlarm, HoldingClearing };

    bool Beyond(double value) const;
    bool BackInside(double value) const;

    AlarmSide side_;
    double limit_;
    AlarmDamping damping_;
    State state_ = State::Normal;
    Told run_;       // the run being held
    Told crossing_;  // the alarm's crossing, while in alarm
};

}  // namespace corvane
