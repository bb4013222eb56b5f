#include "presentation/ReadingPresence.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ReadingPresence, AReadingIsLiveOnlyWhileNoMeterIsAwaited) {
    struct Case {
        bool liveReading;
        bool awaitingMeter;
        ReadingPresence presence;
        const char* words;
    };
    const Case cases[] = {
        {true, false, ReadingPresence::Live, ""},
        {false, false, ReadingPresence::NoMeter, "No meter"},  // no port, or no reading since it opened
        {false, true, ReadingPresence::Reconnecting, "Reconnecting..."},
        {true, true, ReadingPresence::Reconnecting, "Reconnecting..."},  // lost while its last reading stands
    };
    for (const Case& c : cases) {
        const ReadingPresence presence = ReadingPresenceOf(c.liveReading, c.awaitingMeter);
        EXPECT_EQ(presence, c.presence) << c.words;
        EXPECT_EQ(AbsenceText(presence), c.words);
    }
}

}  // namespace
}  // namespace corvane
