#include "presentation/TogetherHistory.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Values = std::vector<std::optional<double>>;
constexpr std::optional<double> kNone;

CurveSample Watts(std::string name, std::optional<double> value) { return {std::move(name), "W", value}; }

std::vector<std::string> Names(const TogetherHistory& history) {
    std::vector<std::string> names;
    for (const CurveHistory& curve : history.Curves()) names.push_back(curve.name);
    return names;
}

const CurveHistory& CurveNamed(const TogetherHistory& history, const std::string& name) {
    for (const CurveHistory& curve : history.Curves()) {
        if (curve.name == name) return curve;
    }
    static const CurveHistory none;
    ADD_FAILURE() << "no curve " << name;
    return none;
}

TEST(TogetherHistory, KeepsWhatIsLessThanTheSpanOlderThanTheNewest) {
    struct Case {
        double span;
        std::size_t kept;
        double oldest;
    } const cases[] = {
        {200.0, 1000, 100.2},  // 100.0 is exactly 200 s older than 300.0
        {0.5, 3, 299.6},       // 299.4 is 0.6 s older
        {0.0, 1, 300.0},       // the newest stays, whatever the span
        {-5.0, 1, 300.0},
    };
    for (const Case& c : cases) {
        TogetherHistory history(0.0);
        history.SetSpan(c.span);
        // Every 200 ms for 300 s, at times as exact as a double holds them.
        for (int ms = 200; ms <= 300000; ms += 200) history.AddSample(ms / 1000.0, {Watts("A", 1.0)});
        EXPECT_EQ(history.Times().size(), c.kept) << c.span;
        EXPECT_EQ(CurveNamed(history, "A").values.size(), c.kept) << c.span;
        EXPECT_DOUBLE_EQ(history.Times().front(), c.oldest) << c.span;
        EXPECT_DOUBLE_EQ(history.Times().back(), 300.0) << c.span;
    }
}

TEST(TogetherHistory, TimesAreSecondsSinceTheLastReset) {
    TogetherHistory history(10.0);
    history.AddSample(10.5, {Watts("A", 1.0)});
    EXPECT_EQ(history.Times(), (std::vector<double>{0.5}));
    history.Reset(20.0);
    EXPECT_TRUE(history.Times().empty());
    EXPECT_TRUE(history.Curves().empty());
    history.AddSample(20.25, {Watts("B", 2.0)});
    EXPECT_EQ(history.Times(), (std::vector<double>{0.25}));
    EXPECT_EQ(Names(history), (std::vector<std::string>{"B"}));
}

// Samples at 1, 2, ... 7 s, at most four times kept; A has no value at 2 s.
// Each time the inner time whose removal leaves the shortest interval goes,
// the oldest of equals:
//   5 s: 1 2 3 4 5, removing 2, 3 or 4 leaves 2 s: 2 goes, A's none with it onto 1 s
//   6 s: 1 3 4 5 6, removing 3 leaves 3 s, 4 or 5 leave 2: 4 goes
//   7 s: 1 3 5 6 7, removing 3, 5 or 6 leaves 4, 3 or 2 s: 6 goes
TEST(TogetherHistory, BeyondItsMostTimesThinsEvenlyAndKeepsTheGaps) {
    TogetherHistory history(0.0, 4);
    for (int t = 1; t <= 7; ++t) {
        const std::optional<double> a = t == 2 ? kNone : std::optional<double>(t);
        history.AddSample(t, {Watts("A", a), Watts("B", t)});
    }
    EXPECT_EQ(history.Times(), (std::vector<double>{1, 3, 5, 7}));
    EXPECT_EQ(CurveNamed(history, "A").values, (Values{kNone, 3.0, 5.0, 7.0}));
    EXPECT_EQ(CurveNamed(history, "B").values, (Values{1.0, 3.0, 5.0, 7.0}));
}

TEST(TogetherHistory, CurvesKeepTheSamplersOrderAndALeaverItsPlace) {
    TogetherHistory history(0.0);
    history.AddSample(1, {Watts("A", 1.0), Watts("B", 2.0), Watts("C", 3.0)});
    // B left, D came: B stays after A, the curve it followed.
    history.AddSample(2, {Watts("A", 1.0), Watts("C", 3.0), Watts("D", 4.0)});
    EXPECT_EQ(Names(history), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(CurveNamed(history, "B").values, (Values{2.0, kNone}));
    EXPECT_EQ(CurveNamed(history, "D").values, (Values{kNone, 4.0}));

    // B back, first now: the sampler's order, B's curve resumed after its gap.
    history.AddSample(3, {Watts("B", 5.0), Watts("A", 1.0), Watts("C", 3.0), Watts("D", 4.0)});
    EXPECT_EQ(Names(history), (std::vector<std::string>{"B", "A", "C", "D"}));
    EXPECT_EQ(CurveNamed(history, "B").values, (Values{2.0, kNone, 5.0}));
}

TEST(TogetherHistory, ACurveThatLeftGoesOnceItsLastValueIsBeyondTheSpan) {
    TogetherHistory history(0.0);
    history.SetSpan(2.0);
    history.AddSample(1, {Watts("A", 1.0), Watts("B", 2.0)});
    history.AddSample(2, {Watts("A", 1.0)});
    EXPECT_EQ(Names(history), (std::vector<std::string>{"A", "B"}));
    // 1 s is now 2 s older than the newest: B's only value goes, and B with it.
    history.AddSample(3, {Watts("A", 1.0)});
    EXPECT_EQ(Names(history), (std::vector<std::string>{"A"}));

    // A curve the sampler gives stays, value or none.
    history.AddSample(4, {Watts("A", kNone)});
    history.AddSample(5, {Watts("A", kNone)});
    EXPECT_EQ(CurveNamed(history, "A").values, (Values{kNone, kNone}));
}

TEST(TogetherHistory, OddSamplesAreTakenSafely) {
    TogetherHistory history(0.0);
    history.AddSample(1, {Watts("A", 1.0), Watts("B", 2.0)});
    history.AddSample(2, {{"A", "J", 3.0},                                       // a new unit: A starts afresh
                          Watts("B", std::numeric_limits<double>::quiet_NaN()),  // not a number: none
                          Watts("B", 4.0)});                                     // a second B: left out
    EXPECT_EQ(Names(history), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(CurveNamed(history, "A").unit, "J");
    EXPECT_EQ(CurveNamed(history, "A").values, (Values{kNone, 3.0}));
    EXPECT_EQ(CurveNamed(history, "B").values, (Values{2.0, kNone}));
}

TEST(TogetherHistory, HoldsAtMostSixteenCurvesThoseThatLeftGoingFirst) {
    std::vector<CurveSample> first;
    std::vector<CurveSample> second;
    for (int i = 0; i < 20; ++i) first.push_back(Watts("a" + std::to_string(i), 1.0));
    for (int i = 0; i < 16; ++i) second.push_back(Watts("b" + std::to_string(i), 1.0));

    TogetherHistory history(0.0);
    history.AddSample(1, first);
    std::vector<std::string> expected;
    for (int i = 0; i < 16; ++i) expected.push_back("a" + std::to_string(i));
    EXPECT_EQ(Names(history), expected);

    // Sixteen new curves: the sixteen that left, with values in the span, give way.
    history.AddSample(2, second);
    expected.clear();
    for (int i = 0; i < 16; ++i) expected.push_back("b" + std::to_string(i));
    EXPECT_EQ(Names(history), expected);
}

}  // namespace
}  // namespace corvane
