#include "measure/DerivedReading.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using K = DerivedKind;

std::optional<TimedReading> At(double value, std::int64_t timeMs) { return TimedReading{value, timeMs}; }
constexpr std::optional<TimedReading> kNone = std::nullopt;

TEST(DerivedReadingTest, ValuesWorkedByHand) {
    struct Case {
        const char* name;
        K kind;
        std::optional<TimedReading> a;
        std::optional<TimedReading> b;
        std::optional<double> expected;
    } cases[] = {
        // B/A = 0.05 / 0.02 = 2.5; in % 250; in dB 10 log10(2.5) = 3.9794.
        {"ratio", K::Ratio, At(0.02, 1000), At(0.05, 1040), 2.5},
        {"ratio in %", K::RatioPercent, At(0.02, 1000), At(0.05, 1040), 250.0},
        {"ratio in dB", K::RatioDb, At(0.02, 1000), At(0.05, 1040), 3.979400086720376},
        // B/A = 0.001 / 0.1 = 1/100: -20 dB.
        {"a hundredth in dB", K::RatioDb, At(0.1, 0), At(0.001, 0), -20.0},
        // B - A = 0.05 - 0.02; A + B = 0.07.
        {"difference", K::Difference, At(0.02, 1000), At(0.05, 1040), 0.03},
        {"sum", K::Sum, At(0.02, 1000), At(0.05, 1040), 0.07},
        // A negative B (an offset below zero): a ratio, but no dB of it.
        {"negative ratio", K::Ratio, At(2.0, 0), At(-1.0, 0), -0.5},
        {"negative ratio in dB", K::RatioDb, At(2.0, 0), At(-1.0, 0), std::nullopt},
        {"zero ratio in dB", K::RatioDb, At(2.0, 0), At(0.0, 0), std::nullopt},
        // A == 0: no ratio in any form; the difference and sum stand.
        {"ratio of A zero", K::Ratio, At(0.0, 0), At(1.0, 0), std::nullopt},
        {"% of A zero", K::RatioPercent, At(0.0, 0), At(1.0, 0), std::nullopt},
        {"difference with A zero", K::Difference, At(0.0, 0), At(1.0, 0), 1.0},
        // A side without a reading gives nothing, whatever the kind.
        {"no A", K::Sum, kNone, At(1.0, 0), std::nullopt},
        {"no B", K::Difference, At(1.0, 0), kNone, std::nullopt},
        // Interval 100 ms: 100 ms apart is within one interval, 101 ms is not,
        // in either order.
        {"one interval apart", K::Sum, At(1.0, 5000), At(2.0, 5100), 3.0},
        {"just over one interval", K::Sum, At(1.0, 5000), At(2.0, 5101), std::nullopt},
        {"B first, more than one interval before A", K::Ratio, At(1.0, 5101), At(2.0, 5000), std::nullopt},
        // B/A = 1e30 / 1e-300 overflows a double: nothing rather than "inf".
        {"overflowing ratio", K::Ratio, At(1e-300, 0), At(1e30, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> got = Derive(c.kind, c.a, c.b, 100);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_NEAR(*got, *c.expected, 1e-12 * std::max(1.0, std::abs(*c.expected)));
        }
    }
}

// What the window shows: nothing once a side has stopped, even when both
// stopped together and their last readings still pair up.
TEST(DerivedReadingTest, NothingOnceASideIsOlderThanTwoIntervals) {
    struct Case {
        const char* name;
        std::optional<TimedReading> a;
        std::optional<TimedReading> b;
        std::int64_t now;
        std::optional<double> expected;
    } cases[] = {
        // Interval 100 ms: at 10200 the reading of 10000 is 200 ms old, two intervals: still shown.
        {"both fresh", At(1.0, 10000), At(2.0, 10050), 10200, 3.0},
        // At 10201 A's reading is 201 ms old: A has stopped.
        {"A stopped", At(1.0, 10000), At(2.0, 10050), 10201, std::nullopt},
        // Both stopped at once: they pair up, but both are stale.
        {"both stopped", At(1.0, 10000), At(2.0, 10000), 20000, std::nullopt},
        {"no B", At(1.0, 10000), kNone, 10000, std::nullopt},
        // Fresh, but more than one interval apart: Derive's own refusal stands.
        {"fresh but apart", At(1.0, 10000), At(2.0, 10150), 10160, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeriveNow(K::Sum, c.a, c.b, 100, c.now), c.expected);
    }
}

TEST(DerivedReadingTest, NamesPutTheMetersInPlaceOfAAndB) {
    struct Case {
        K kind;
        const char* plain;
        const char* named;  // A is 204711, B is 204712
        const char* keyword;
    } cases[] = {
        {K::Ratio, "B/A", "204712/204711", "ratio"},      {K::RatioPercent, "B/A %", "204712/204711 %", "percent"},
        {K::RatioDb, "B/A dB", "204712/204711 dB", "db"}, {K::Difference, "B-A", "204712-204711", "difference"},
        {K::Sum, "A+B", "204711+204712", "sum"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DerivedName(c.kind), c.plain);
        EXPECT_EQ(DerivedName(c.kind, "204711", "204712"), c.named);
        EXPECT_EQ(DerivedKeyword(c.kind), c.keyword);
        EXPECT_EQ(DerivedKindOfKeyword(c.keyword), c.kind);
    }
    EXPECT_EQ(DerivedKindOfKeyword("quotient"), std::nullopt);
}

TEST(DerivedReadingTest, UnitsOfEachKind) {
    EXPECT_EQ(DerivedUnit(K::Ratio, "W", "J"), "");
    EXPECT_EQ(DerivedUnit(K::RatioPercent, "W", "W"), "%");
    EXPECT_EQ(DerivedUnit(K::RatioDb, "J", "J"), "dB");
    EXPECT_EQ(DerivedUnit(K::Difference, "W", "W"), "W");
    EXPECT_EQ(DerivedUnit(K::Sum, "J", "J"), "J");
    // Watts and joules do not add up.
    EXPECT_EQ(DerivedUnit(K::Sum, "W", "J"), std::nullopt);
    EXPECT_EQ(DerivedUnit(K::Difference, "J", "W"), std::nullopt);
}

}  // namespace
}  // namespace corvane
