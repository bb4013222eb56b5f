/*
 * Maps the connection flags to a presence, and a presence to the text a view shows in place of a
 * reading.
 */
#include "presentation/ReadingPresence.h"

namespace corvane {

ReadingPresence ReadingPresenceOf(bool liveReading, bool awaitingMeter) {
    // Waiting for a lost meter outranks a live reading.
    if (awaitingMeter) return ReadingPresence::Reconnecting;
    return liveReading ? ReadingPresence::Live : ReadingPresence::NoMeter;
}

std::string_view AbsenceText(ReadingPresence presence) {
    switch (presence) {
        case ReadingPresence::NoMeter: return "No meter";
        case ReadingPresence::Reconnecting: return "Reconnecting...";
        case ReadingPresence::Live: break;
    }
    return {};
}

}  // namespace corvane
