#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "session/AlarmNews.h"

namespace corvane {

// An alarm of the meter, or its end, as MQTT's alarm topic and the
// automation socket's alarm line tell it, on one line:
//
//   {"state":"alarm","kind":"reading","side":"above","value":0.01312,"limit":0.0129,"unit":"W",
//    "text":"reading 13.12 mW above 12.90 mW","time":"2026-12-16T10:31:02+01:00"}
//
// state: "alarm" (a crossing) or "cleared" (its end). kind: "reading", "rms"
// (RMS stability), "p2p" (PTP stability), "drift" or "meter" (the meter went
// away, or came back). side: "above" or "below", the limit crossed (a
// clearing names the side of the alarm it ends). value and limit are JSON
// numbers in unit: the meter's "W" or "J" for a reading (the value as the
// meter sent it), "%" for the stabilities, "%/h" for a drift. For "meter"
// side, value, limit and unit are null: every object has the same keys.
// text: the words of the data file's note (AlarmWhat) in UTF-8. time: when
// it began (the reading that began it, the hold time before it was told),
// local time in ISO 8601 with the offset from UTC, to the second.
nlohmann::ordered_json AlarmObject(const AlarmNews& news);
// The same on one line.
std::string AlarmJson(const AlarmNews& news);

}  // namespace corvane
