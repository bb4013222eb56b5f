#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "files/DataFileLineReader.h"
#include "files/DataFileLineWriter.h"

namespace corvane {
namespace {

// An alarm's notes say what and when in local time, and the reader (and so
// the stability report) takes them for notes, not for readings.
TEST(DataFileAlarmLineTest, AlarmLinesAreNotesWithTheLocalTime) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = 10;
    local.tm_min = 31;
    local.tm_sec = 2;
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);

    DataFileLineWriter writer;
    const std::string began = writer.AlarmLine(false, "reading 13.12 mW above 12.90 mW", at);
    EXPECT_EQ(began, "# alarm: reading 13.12 mW above 12.90 mW at 2026-12-16 10:31:02\r\n");
    EXPECT_EQ(ParseDataFileLine(began).kind, DataFileLineKind::Note);
    const std::string ended = writer.AlarmLine(true, "meter back", at);
    EXPECT_EQ(ended, "# alarm cleared: meter back at 2026-12-16 10:31:02\r\n");
    EXPECT_EQ(ParseDataFileLine(ended).kind, DataFileLineKind::Note);
}

}  // namespace
}  // namespace corvane
