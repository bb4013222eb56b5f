#include "presentation/TimeGraphHistory.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "measure/ScaleTable.h"

namespace corvane {
namespace {

constexpr std::uint32_t kOrigin = 5000;

// Samples every 200 ms for `seconds`, the first 200 ms after the origin.
void SampleFor(TimeGraphHistory& history, int seconds, float value = 1.0f) {
    for (int ms = 200; ms <= seconds * 1000; ms += 200) history.AddSample(kOrigin + ms, value);
}

TEST(TimeGraphHistory, TimesAreSecondsSinceTheLastReset) {
    TimeGraphHistory history(kOrigin);
    history.AddSample(kOrigin + 200, 0.5f);
    history.Reset(kOrigin + 10000);
    EXPECT_TRUE(history.Samples().empty());
    history.AddSample(kOrigin + 10150, 0.7f);
    EXPECT_EQ(history.Samples(), (std::vector<GraphPoint>{{0.15f, 0.7f}}));
}

TEST(TimeGraphHistory, TimesStayRightAcrossAWrapOfTheTickCount) {
    TimeGraphHistory history(0xFFFFFF00u);
    history.AddSample(0x00000100u, 1.0f);
    EXPECT_FLOAT_EQ(history.Samples().front().time, 0.512f);
}

TEST(TimeGraphHistory, KeepsWhatIsLessThanTheSpanOlderInWholeSeconds) {
    struct Case {
        float span;
        std::size_t kept;
        float oldest;
    } const cases[] = {
        {200.0f, 1000, 100.2f},                     // the 200 s default: 100.0 is exactly 200 s older than 300.0
        {0.5f, 5, 299.2f},                          // 0.5 s keeps what is less than a whole second older
        {1.5f, 10, 298.2f},     {0.0f, 1, 300.0f},  // no span at all still keeps the newest
        {-5.0f, 1, 300.0f},
    };
    for (const Case& c : cases) {
        TimeGraphHistory history(kOrigin);
        history.SetSpan(c.span);
        SampleFor(history, 300);
        EXPECT_EQ(history.Samples().size(), c.kept) << c.span;
        EXPECT_FLOAT_EQ(history.Samples().front().time, c.oldest) << c.span;
        EXPECT_FLOAT_EQ(history.Samples().back().time, 300.0f) << c.span;
    }
}

TEST(TimeGraphHistory, NewSpanTrimsAtTheNextSample) {
    TimeGraphHistory history(kOrigin);
    SampleFor(history, 10);
    EXPECT_EQ(history.Samples().size(), 50u);
    history.SetSpan(1.0f);
    EXPECT_EQ(history.Samples().size(), 50u);
    history.AddSample(kOrigin + 10200, 1.0f);
    EXPECT_EQ(history.Samples().size(), 5u);
}

TEST(TimeGraphHistory, RangeIsTheSamplesExtremesOrAFixedScaleFromZero) {
    TimeGraphHistory history(kOrigin);
    constexpr float kMax = std::numeric_limits<float>::max();
    EXPECT_EQ(history.Range(), (ValueRange{-kMax, kMax}));  // inverted: nothing to draw

    history.AddSample(kOrigin + 200, 0.4f);
    history.AddSample(kOrigin + 400, -0.1f);
    history.AddSample(kOrigin + 600, 0.2f);
    EXPECT_EQ(history.Range(), (ValueRange{0.4f, -0.1f}));

    history.SetScaleIndex(20);
    EXPECT_EQ(history.Range(), (ValueRange{MeasurementScales()[20].FullScale(), 0.0f}));
    // An index from a damaged settings file names no scale: the range is automatic.
    history.SetScaleIndex(99);
    EXPECT_EQ(history.Range(), (ValueRange{0.4f, -0.1f}));
}

}  // namespace
}  // namespace corvane
