#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "measure/AlarmEvent.h"

namespace corvane {

// What the desktop program says of a meter's alarm, in 8-bit text as the
// alarm's own words (measure/AlarmText.h). meterName is "CV-30 204711"
// (presentation/MeterName.h), empty while one meter shows or the meter has
// not named itself; times are local, the date only on another day than now.

// The status bar's line when an alarm begins or ends: "Alarm: reading
// 13.12 mW above 12.90 mW at 10:31:02", "Alarm cleared: meter back at
// 10:31:40"; "Alarm on CV-30 204711: ..." with a name.
std::string AlarmStatusText(const AlarmEvent& event, std::string_view unit, std::string_view meterName, std::time_t at,
                            std::time_t now);

// A desktop notification's summary, "Alarm" or "Alarm cleared" ("... on
// CV-30 204711" with a name); its body is AlarmAtText's.
std::string AlarmNotificationSummary(const AlarmEvent& event, std::string_view meterName);

// What leads the window's title while an alarm lasts, before the title it
// had: "ALARM: above 12.90 mW since 10:31:02 - ", "ALARM on CV-30 204712:
// meter away since 10:31:02 - ". sinceText is AlarmSinceText's.
std::string AlarmTitlePrefix(std::string_view sinceText, std::string_view meterName);

}  // namespace corvane
