/*
 * Feeds a session one chunk of six "\r\n"-ended readings, three of them nan, infinite or beyond
 * the double range. It checks that only the three finite readings reach the statistics, so every
 * statistic stays finite, and that the three others are counted as dropped lines.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "session/MeterSession.h"
#include "tests/support/RecordingObserver.h"

namespace corvane {
namespace {

TEST(ReceivedLines, GarbledLinesLeaveAStatisticsPeriodFinite) {
    test::RecordingObserver observer;
    MeterSession session(observer);
    session.StartStatistics();
    // Three finite readings are interleaved with nan, 1e999 (too large for a double) and -inf, so
    // each kind of non-finite value sits between good ones.
    const std::string input = "0.0123\r\nnan\r\n0.0125\r\n1e999\r\n-inf\r\n0.0124\r\n";
    session.TakeInput(input.data(), input.size());

    const Statistics s = session.Snapshot().statistics;
    EXPECT_EQ(s.count, 3);
    for (const double value : {s.average, s.stdDeviation, s.rmsStability, s.ptpStability}) {
        EXPECT_TRUE(std::isfinite(value)) << value;
    }
    EXPECT_EQ(session.DroppedLines(), 3);
}

}  // namespace
}  // namespace corvane
