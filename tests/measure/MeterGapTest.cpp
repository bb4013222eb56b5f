// A recording across the meter going away and coming back: the period in
// progress ends at the gap, a comment line marks the gap, the time stamps
// jump by its length and a new period starts at the return.

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/DataFileLineWriter.h"
#include "tests/measure/EngineTestSupport.h"
#include "tests/support/LocalTime.h"

namespace corvane::test {
namespace {

using Clock = std::chrono::system_clock;

TEST(MeterGapTest, GapLinesGiveLocalTimesAndTheLength) {
    DataFileLineWriter formatter;
    const std::time_t lost = LocalTime(2026, 12, 15, 10, 31, 2);
    EXPECT_EQ(formatter.GapLine(lost, LocalTime(2026, 12, 15, 10, 31, 9), 7.24),
              "# meter lost at 2026-12-15 10:31:02, back at 10:31:09 (7.2 s)\r\n");
    EXPECT_EQ(formatter.GapLine(LocalTime(2026, 12, 15, 23, 59, 58), LocalTime(2026, 12, 16, 0, 0, 3), 5.0),
              "# meter lost at 2026-12-15 23:59:58, back at 2026-12-16 00:00:03 (5.0 s)\r\n");
    EXPECT_EQ(formatter.LostLine(lost, "its port went away"),
              "# meter lost at 2026-12-15 10:31:02 (its port went away)\r\n");
    EXPECT_EQ(formatter.LostLine(lost, ""), "# meter lost at 2026-12-15 10:31:02\r\n");
}

// One-second periods (ten readings), every reading written with its time
// stamp, and a statistics block after every period.
struct GapRig : EngineRig {
    GapRig() {
        Sample(0, 1, 0, 0, 1);
        EXPECT_TRUE(engine.StartSaving(DataPath(), RecordingKind::Both).ok());
    }
    const Clock::time_point lostAt = Clock::from_time_t(LocalTime(2026, 12, 15, 10, 31, 2));
};

std::vector<std::string> Stamped(double firstTenths, int firstValue, int count) {
    std::vector<std::string> lines;
    char line[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%.3f\t%.12f", (firstTenths + i) / 10.0, double(firstValue + i));
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Block(int maximum, int minimum, double average) {
    char text[3][64];
    std::snprintf(text[0], sizeof text[0], "Maximum: %.12f", double(maximum));
    std::snprintf(text[1], sizeof text[1], "Minimum: %.12f", double(minimum));
    std::snprintf(text[2], sizeof text[2], "Average: %.12f", average);
    return {text[0], text[1], text[2]};
}

// The raw lines and the first three lines of each block: the deviations
// are the statistics' own business.
std::vector<std::string> WithoutDeviations(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.rfind("STD", 0) != 0 && line.rfind("RMS", 0) != 0 && line.rfind("PTP", 0) != 0) kept.push_back(line);
    }
    return kept;
}

TEST(MeterGapTest, ARecordingGoesOnAcrossAGap) {
    GapRig rig;
    rig.ticks.Set(1000);
    rig.Feed(1, 15);
    rig.engine.MeterLost(rig.lostAt);
    EXPECT_TRUE(rig.engine.MeterAway());
    rig.ticks.Set(8200);  // 7.2 s later
    rig.engine.MeterBack(rig.lostAt + std::chrono::seconds(7));
    EXPECT_FALSE(rig.engine.MeterAway());
    rig.Feed(16, 25);

    std::vector<std::string> expected = Stamped(1, 1, 10);
    for (auto&& line : Block(10, 1, 5.5)) expected.push_back(line);
    for (auto&& line : Stamped(11, 11, 5)) expected.push_back(line);
    for (auto&& line : Block(15, 11, 13)) expected.push_back(line);  // the period cut short by the gap
    expected.push_back("# meter lost at 2026-12-15 10:31:02, back at 10:31:09 (7.2 s)");
    for (auto&& line : Stamped(15 + 72 + 1, 16, 10)) expected.push_back(line);  // the clock moved on by the gap
    for (auto&& line : Block(25, 16, 20.5)) expected.push_back(line);           // a full period from the return
    EXPECT_EQ(WithoutDeviations(rig.DataLines()), expected);
}

TEST(MeterGapTest, ARecordingThatEndsInAGapSaysSoOnce) {
    GapRig rig;
    rig.Feed(1, 3);
    rig.engine.MeterLost(rig.lostAt, "it stopped answering");
    rig.engine.MeterLost(rig.lostAt + std::chrono::seconds(1), "its port went away");  // still the same gap
    rig.engine.StopSaving();
    rig.engine.MeterBack(rig.lostAt + std::chrono::seconds(9));
    rig.Feed(4, 5);

    std::vector<std::string> expected = Stamped(1, 1, 3);
    for (auto&& line : Block(3, 1, 2)) expected.push_back(line);
    expected.push_back("# meter lost at 2026-12-15 10:31:02 (it stopped answering)");
    EXPECT_EQ(WithoutDeviations(rig.DataLines()), expected);
}

}  // namespace
}  // namespace corvane::test
