#include "session/LatestReadings.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "session/MeterSession.h"
#include "tests/support/RecordingObserver.h"

namespace corvane {
namespace {

void Send(MeterSession& session, const std::string& lines) { session.TakeInput(lines.data(), lines.size()); }

// Two meters' readings as their pumps hand them on, timed by one clock the
// test moves; a meter forgotten keeps nothing and hears nothing more.
TEST(LatestReadingsTest, EachMetersLatestReadingTimedByOneClock) {
    test::RecordingObserver observerA;
    test::RecordingObserver observerB;
    MeterSession a(observerA);
    MeterSession b(observerB);
    std::int64_t now = 5000;
    LatestReadings latest([&now] { return now; });
    latest.Follow(a);
    latest.Follow(b);
    latest.Follow(a);  // once is enough: a reading is not taken twice

    EXPECT_EQ(latest.Latest(a), std::nullopt);
    Send(a, "0.0125\r\n");
    now = 5040;
    Send(b, "0.5\r\n0.25\r\n");
    ASSERT_TRUE(latest.Latest(a));
    EXPECT_EQ(latest.Latest(a)->value, 0.0125f);  // the engine's reading, a float
    EXPECT_EQ(latest.Latest(a)->timeMs, 5000);
    EXPECT_EQ(latest.Latest(b)->value, 0.25);
    EXPECT_EQ(latest.Latest(b)->timeMs, 5040);
    EXPECT_EQ(latest.Now(), 5040);

    latest.Forget(b);
    EXPECT_EQ(latest.Latest(b), std::nullopt);
    Send(b, "0.75\r\n");
    EXPECT_EQ(latest.Latest(b), std::nullopt);
    EXPECT_TRUE(latest.Latest(a));
}

}  // namespace
}  // namespace corvane
