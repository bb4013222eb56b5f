#pragma once

#include <chrono>
#include <string>

#include "measure/AlarmEvent.h"

namespace corvane {

// An alarm of a session's meter, or its end, as the session tells it to its
// observer and its alarm listeners (MeterSession::AddAlarmListener): the
// event, when it began on the wall clock (the reading that began it, the hold
// time before it was told), and the meter's unit its value and limit are in
// for a reading ("W" or "J"; measure/AlarmText.h writes its words).
struct AlarmNews {
    AlarmEvent event;
    std::chrono::system_clock::time_point at;
    std::string unit;
};

}  // namespace corvane
