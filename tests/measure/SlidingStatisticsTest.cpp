#include "measure/SlidingStatistics.h"

#include <cmath>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// 1 W rising by 0.1 mW a second, a reading a second from 0 s to 10 s:
// 1 + 1e-4 (t - 5), so the mean of all eleven is 1 W.
double Line(double seconds) { return 1.0 + 1e-4 * (seconds - 5.0); }

TEST(SlidingStatisticsTest, FiguresOfAStraightLineWorkedByHand) {
    SlidingStatistics statistics(10.0);
    for (int t = 0; t <= 10; ++t) EXPECT_TRUE(statistics.Add(Line(t), t));

    const std::optional<WindowFigures> whole = statistics.Figures(10.0);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->count, 11u);
    EXPECT_NEAR(whole->mean, 1.0, 1e-12);
    // Deviations 1e-4 k for k = -5..5: squares 1e-8 x 110, over 11.
    EXPECT_NEAR(whole->rmsPercent, std::sqrt(1e-7) * 100.0, 1e-12);
    EXPECT_NEAR(whole->ptpPercent, 1e-3 * 100.0, 1e-12);
    // 1e-4 W/s is 0.36 W/h: 36 % of 1 W an hour.
    ASSERT_TRUE(whole->driftPercentPerHour.has_value());
    EXPECT_NEAR(*whole->driftPercentPerHour, 36.0, 1e-9);

    // The last 4 s: t = 6..10, the mean 1 + 3e-4, the same slope.
    const std::optional<WindowFigures> recent = statistics.Figures(4.0);
    ASSERT_TRUE(recent.has_value());
    EXPECT_EQ(recent->count, 5u);
    EXPECT_NEAR(recent->mean, 1.0003, 1e-12);
    EXPECT_NEAR(recent->ptpPercent, 4e-4 / 1.0003 * 100.0, 1e-12);
    EXPECT_NEAR(*recent->driftPercentPerHour, 0.36 / 1.0003 * 100.0, 1e-9);
}

TEST(SlidingStatisticsTest, AWindowSaysNothingUntilItHasFilled) {
    SlidingStatistics statistics(10.0);
    EXPECT_FALSE(statistics.Figures(10.0).has_value());
    statistics.Add(1.0, 0.0);
    EXPECT_FALSE(statistics.Figures(0.0).has_value());  // one reading
    for (int t = 1; t <= 9; ++t) statistics.Add(Line(t), t);
    EXPECT_FALSE(statistics.Figures(10.0).has_value());  // 9 s of 10
    EXPECT_TRUE(statistics.Figures(9.0).has_value());

    statistics.Clear();
    statistics.Add(1.0, 20.0);
    statistics.Add(1.0, 21.0);
    EXPECT_FALSE(statistics.Figures(9.0).has_value());  // filling again from 20 s
    EXPECT_TRUE(statistics.Figures(1.0).has_value());

    SlidingStatistics zero(1.0);
    zero.Add(-1.0, 0.0);
    zero.Add(1.0, 1.0);
    EXPECT_FALSE(zero.Figures(1.0).has_value());  // a mean of 0: no percentage
}

TEST(SlidingStatisticsTest, ReadingsSharingASlotEachCount) {
    // 9 and 11 within 50 ms, once a second from 0 s to 4 s: five slots of
    // two readings, the mean 10 and every deviation 1.
    SlidingStatistics statistics(4.0);
    for (int t = 0; t <= 4; ++t) {
        EXPECT_TRUE(statistics.Add(9.0, t));
        EXPECT_FALSE(statistics.Add(11.0, t + 0.05));
    }
    EXPECT_EQ(statistics.SlotCount(), 5u);
    const std::optional<WindowFigures> figures = statistics.Figures(4.0);
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->count, 10u);
    EXPECT_DOUBLE_EQ(figures->mean, 10.0);
    EXPECT_DOUBLE_EQ(figures->rmsPercent, 10.0);
    EXPECT_DOUBLE_EQ(figures->ptpPercent, 20.0);
    EXPECT_DOUBLE_EQ(*figures->driftPercentPerHour, 0.0);
}

TEST(SlidingStatisticsTest, AFastMeterKeepsTenSlotsASecondOfTheLongestWindow) {
    // A thousand readings a second for 30 s, 1.000000001 +- 1e-9 by turns:
    // the slots stay within 10 s, and the deviations' digits are kept.
    SlidingStatistics statistics(10.0);
    for (int i = 0; i < 30000; ++i) {
        statistics.Add(1.000000001 + (i % 2 == 0 ? 1e-9 : -1e-9), i * 1e-3);
        ASSERT_LE(statistics.SlotCount(), 101u);
    }
    const std::optional<WindowFigures> figures = statistics.Figures(10.0);
    ASSERT_TRUE(figures.has_value());
    EXPECT_NEAR(figures->rmsPercent, 1e-7, 1e-7 * 1e-4);
    EXPECT_NEAR(figures->ptpPercent, 2e-7, 2e-7 * 1e-4);
}

}  // namespace
}  // namespace corvane
