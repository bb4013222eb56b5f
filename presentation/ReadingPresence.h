#pragma once

#include <string_view>

namespace corvane {

// Whether the reading the views show is being measured now. A view shows
// the last reading it had, dimmed, while no meter gives readings: before a
// connection, after Disconnect, while a lost meter is awaited, and after a
// connection until its first reading.
enum class ReadingPresence { Live, NoMeter, Reconnecting };

// liveReading: the port is open and a reading came since it opened or the
// meter was identified; awaitingMeter: the session is trying to get a lost
// meter back.
ReadingPresence ReadingPresenceOf(bool liveReading, bool awaitingMeter);

// What a view writes in large type where the reading is while it is not
// live: "No meter" or "Reconnecting..."; nothing for a live reading.
std::string_view AbsenceText(ReadingPresence presence);

}  // namespace corvane
