/*
 * Checks that the data file name carries the local date and time to the second, with every field
 * zero-padded.
 */
#include "presentation/DataFileName.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Builds a `std::tm` field by field: the year is stored minus 1900 and the month counts from 0.
// The other fields stay zero from value-initialisation.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(DataFileName, IsDatedToTheSecondWithEveryFieldPadded) {
    EXPECT_EQ(DatedDataFileName(LocalTime(2026, 12, 16, 10, 31, 2)), "corvane-20261216-103102.dat");
    // A single-digit month, a single-digit day and a midnight time all come out padded to two
    // digits.
    EXPECT_EQ(DatedDataFileName(LocalTime(2027, 1, 5, 0, 0, 0)), "corvane-20270105-000000.dat");
}

}  // namespace
}  // namespace corvane
