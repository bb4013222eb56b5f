#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "measure/AlarmEvent.h"

namespace corvane {

// What an alarm says, in 8-bit text as the data files write it (the micro
// prefix is the byte 0xB5): a reading with the scale table's prefix and
// decimals ("12.90 mW", measure/ScaleTable.h), a statistic with
// ScaleTable::FormatByMagnitude's decimals ("1.400 %"). unit is the meter's,
// "W" or "J". The times are the wall clock's, shown in local time: the caller
// turns an event's steady seconds into them.

// What began or ended: "reading 13.12 mW above 12.90 mW", "reading 12.61 mW
// back below 12.90 mW", "RMS stability 1.400 % above 1.000 %", "PTP stability
// 5.200 % above 5.000 %", "drift -2.300 %/h below -2.000 %/h", "drift
// 1.500 %/h back below 2.000 %/h", "meter away", "meter back".
std::string AlarmWhat(const AlarmEvent& event, std::string_view unit);

// What began or ended and when, for a message: "reading 13.12 mW above
// 12.90 mW at 10:31:02", "meter back at 10:31:40"; the date too when it is
// another day than now.
std::string AlarmAtText(const AlarmEvent& event, std::string_view unit, std::time_t at, std::time_t now);

// The data file's note of an event (files/DataFileLineWriter::AlarmLine):
// "# alarm: reading 13.12 mW above 12.90 mW at 2026-12-16 10:31:02\r\n",
// "# alarm cleared: reading 12.61 mW back below 12.90 mW at ...\r\n",
// "# alarm: meter away at ...\r\n", "# alarm cleared: meter back at ...\r\n".
std::string AlarmNoteLine(const AlarmEvent& event, std::string_view unit, std::time_t at);

// The main view's short line for an alarm in force, given as its crossing
// (AlarmDetector::Active): "above 12.90 mW since 10:31:02", "RMS stability
// above 1.000 % since 10:31:02", "drift below -2.000 %/h since ...", "meter
// away since ..."; "since 2026-12-15 23:59:58" when it began on another day
// than now.
std::string AlarmSinceText(const AlarmEvent& crossing, std::string_view unit, std::time_t since, std::time_t now);

}  // namespace corvane
