/*
 * Checks the wording of alarm messages. For an alarm that began or cleared, it checks the status
 * line and the notification summary, both with and without a meter name. For an alarm still in
 * force, it checks the title prefix. Each row of the case table goes through both message
 * functions with one shared event time.
 */
#include "presentation/AlarmMessages.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/LocalTime.h"

namespace corvane {
namespace {

using test::LocalTime;

TEST(AlarmMessagesTest, SayWhatBeganOrEndedOnWhichMeterAndWhen) {
    // `at` and `now` fall on the same day, three seconds apart, so the status text shows only the
    // clock time of the event. The last case moves `now` to the next day and gets the date as
    // well.
    const std::time_t at = LocalTime(2026, 12, 16, 10, 31, 2);
    const std::time_t now = LocalTime(2026, 12, 16, 10, 31, 5);
    // The two values are passed with unit "W" below and come out scaled as "13.12 mW" and "12.90
    // mW".
    const AlarmEvent above{AlarmKind::Reading, AlarmChange::Crossing, AlarmSide::Above, 13.12e-3, 12.90e-3};
    const AlarmEvent back{AlarmKind::MeterAway, AlarmChange::Cleared};
    // An empty meter string leaves out the "on <meter>" part of both texts.
    const struct {
        AlarmEvent event;
        const char* meter;
        std::time_t now;
        std::string status;
        std::string summary;
    } cases[] = {
        {above, "", now, "Alarm: reading 13.12 mW above 12.90 mW at 10:31:02", "Alarm"},
        {above, "CV-30 204711", now, "Alarm on CV-30 204711: reading 13.12 mW above 12.90 mW at 10:31:02",
         "Alarm on CV-30 204711"},
        {back, "", now, "Alarm cleared: meter back at 10:31:02", "Alarm cleared"},
        // Told the next day (the window was busy): the date says which 10:31.
        {back, "CV-30 204711", LocalTime(2026, 12, 17, 0, 0, 1),
         "Alarm cleared on CV-30 204711: meter back at 2026-12-16 10:31:02", "Alarm cleared on CV-30 204711"},
    };
    // The summary is built from the event and the meter alone, so it stays the same whatever the
    // time or unit.
    for (const auto& c : cases) {
        EXPECT_EQ(AlarmStatusText(c.event, "W", c.meter, at, c.now), c.status);
        EXPECT_EQ(AlarmNotificationSummary(c.event, c.meter), c.summary);
    }
}

TEST(AlarmMessagesTest, TheTitleLeadsWithTheAlarmInForce) {
    // With no meter the prefix starts "ALARM:", and with a meter it starts "ALARM on <meter>:". In
    // both cases the text given is copied in and followed by " - ".
    EXPECT_EQ(AlarmTitlePrefix("above 12.90 mW since 10:31:02", ""), "ALARM: above 12.90 mW since 10:31:02 - ");
    EXPECT_EQ(AlarmTitlePrefix("meter away since 10:31:02", "CV-30 204712"),
              "ALARM on CV-30 204712: meter away since 10:31:02 - ");
}

}  // namespace
}  // namespace corvane
