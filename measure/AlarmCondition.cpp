/*
 * Runs a four-state machine over values: Judge moves from Normal to HoldingCrossing to InAlarm to
 * HoldingClearing and back to Normal. It keeps in run_ the value and time that began the run being
 * held, and returns that run once the hold time has passed.
 */
#include "measure/AlarmCondition.h"

#include <cmath>

namespace corvane {

AlarmCondition::AlarmCondition(AlarmSide side, double limit, AlarmDamping damping)
    : side_(side), limit_(limit), damping_(damping) {}

bool AlarmCondition::Beyond(double value) const { return side_ == AlarmSide::Above ? value > limit_ : value < limit_; }

bool AlarmCondition::BackInside(double value) const {
    // The margin scales with the limit's size, and fabs keeps it positive for a negative limit
    // such as a falling drift. With a hysteresis of 0.05 and a limit of 10 the margin is 0.5, so
    // an Above alarm clears at 9.5 or less.
    const double margin = damping_.hysteresis * std::fabs(limit_);
    return side_ == AlarmSide::Above ? value <= limit_ - margin : value >= limit_ + margin;
}

std::optional<AlarmCondition::Told> AlarmCondition::Judge(double value, double seconds) {
    switch (state_) {
        case State::Normal:
            if (!Beyond(value)) return std::nullopt;
            run_ = {AlarmChange::Crossing, value, seconds};
            state_ = State::HoldingCrossing;
            break;
        case State::HoldingCrossing:
            if (!Beyond(value)) {
                state_ = State::Normal;
                return std::nullopt;
            }
            break;
        case State::InAlarm:
            if (!BackInside(value)) return std::nullopt;
            run_ = {AlarmChange::Cleared, value, seconds};
            state_ = State::HoldingClearing;
            break;
        case State::HoldingClearing:
            if (!BackInside(value)) {
                state_ = State::InAlarm;
                return std::nullopt;
            }
            break;
    }
    // A value that has just begun a run falls through to here too, so a hold of 0 tells the run at
    // once. For example, a run begun at 10.0 s with a 2 s hold is told by the first value at 12.0
    // s or later.
    if (seconds - run_.seconds < damping_.holdSeconds) return std::nullopt;
    if (state_ == State::HoldingCrossing) {
        // The crossing is kept so that Alarm() can still report it while a clearing is being held.
        crossing_ = run_;
        state_ = State::InAlarm;
    } else {
        state_ = State::Normal;
    }
    return run_;
}

void AlarmCondition::Interrupt() {
    if (state_ == State::HoldingCrossing) state_ = State::Normal;
    if (state_ == State::HoldingClearing) state_ = State::InAlarm;
}

std::optional<AlarmCondition::Told> AlarmCondition::Alarm() const {
    if (state_ == State::InAlarm || state_ == State::HoldingClearing) return crossing_;
    return std::nullopt;
}

}  // namespace corvane
