/*
 * Checks the two texts made from an alarm event. AlarmNoteLine writes a comment line for a data
 * file, ending in CR LF, with the full local date and time. AlarmSinceText writes the short line
 * saying since when an alarm has stood. Readings take a unit prefix; statistics show three
 * decimals in % or %/h.
 */
#include "measure/AlarmText.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/LocalTime.h"

namespace corvane {
namespace {

using test::LocalTime;

// Short names keep the event tables readable.
constexpr AlarmChange kCross = AlarmChange::Crossing;
constexpr AlarmChange kClear = AlarmChange::Cleared;
constexpr AlarmSide kAbove = AlarmSide::Above;
constexpr AlarmSide kBelow = AlarmSide::Below;

TEST(AlarmTextTest, DataFileNotesByteForByte) {
    // The time is built in local time, so the expected stamp holds in any time zone.
    const std::time_t at = LocalTime(2026, 12, 16, 10, 31, 2);
    const struct Case {
        AlarmEvent event;
        const char* unit;
        std::string line;
    } cases[] = {
        {{AlarmKind::Reading, kCross, kAbove, 13.12e-3, 12.90e-3},
         "W",
         "# alarm: reading 13.12 mW above 12.90 mW at 2026-12-16 10:31:02\r\n"},
        {{AlarmKind::Reading, kClear, kAbove, 12.61e-3, 12.90e-3},
         "W",
         "# alarm cleared: reading 12.61 mW back below 12.90 mW at 2026-12-16 10:31:02\r\n"},
        {{AlarmKind::Reading, kCross, kBelow, 2.4e-6, 2.5e-6},
         "J",
         "# alarm: reading 2.4000 \xB5J below 2.5000 \xB5J at 2026-12-16 10:31:02\r\n"},
        {{AlarmKind::Rms, kCross, kAbove, 1.4, 1.0},
         "W",
         "# alarm: RMS stability 1.400 % above 1.000 % at 2026-12-16 10:31:02\r\n"},
        {{AlarmKind::PeakToPeak, kClear, kAbove, 4.2, 5.0},
         "W",
         "# alarm cleared: PTP stability 4.200 % back below 5.000 % at 2026-12-16 10:31:02\r\n"},
        {{AlarmKind::Drift, kCross, kBelow, -2.3, -2.0},
         "W",
         "# alarm: drift -2.300 %/h below -2.000 %/h at 2026-12-16 10:31:02\r\n"},
        {{AlarmKind::Drift, kClear, kBelow, -1.5, -2.0},
         "W",
         "# alarm cleared: drift -1.500 %/h back above -2.000 %/h at 2026-12-16 10:31:02\r\n"},
        {{AlarmKind::MeterAway, kCross}, "W", "# alarm: meter away at 2026-12-16 10:31:02\r\n"},
        {{AlarmKind::MeterAway, kClear}, "J", "# alarm cleared: meter back at 2026-12-16 10:31:02\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A clearing note says "back" on the other side of the limit: a drift that crossed below
        // clears "back above". Meter-away events carry only their kind and change.
        EXPECT_EQ(AlarmNoteLine(c.event, c.unit, at), c.line);
    }
}

TEST(AlarmTextTest, TheMainViewsLineSaysSinceWhen) {
    const std::time_t since = LocalTime(2026, 12, 16, 10, 31, 2);
    const std::time_t now = LocalTime(2026, 12, 16, 10, 40, 0);
    const std::pair<AlarmEvent, std::string> cases[] = {
        {{AlarmKind::Reading, kCross, kAbove, 13.12e-3, 12.90e-3}, "above 12.90 mW since 10:31:02"},
        {{AlarmKind::Rms, kCross, kAbove, 1.4, 1.0}, "RMS stability above 1.000 % since 10:31:02"},
        {{AlarmKind::Drift, kCross, kBelow, -2.3, -2.0}, "drift below -2.000 %/h since 10:31:02"},
        {{AlarmKind::MeterAway, kCross}, "meter away since 10:31:02"},
    };
    // When the alarm began on the same day as now, only the clock time is given.
    for (const auto& [crossing, text] : cases) EXPECT_EQ(AlarmSinceText(crossing, "W", since, now), text);

    const AlarmEvent low{AlarmKind::Reading, kCross, kBelow, 10.8e-3, 11e-3};
    // Across midnight the day differs, so the full date is given even though only five seconds
    // have passed.
    EXPECT_EQ(AlarmSinceText(low, "W", LocalTime(2026, 12, 15, 23, 59, 58), LocalTime(2026, 12, 16, 0, 0, 3)),
              "below 11.00 mW since 2026-12-15 23:59:58");
}

}  // namespace
}  // namespace corvane
