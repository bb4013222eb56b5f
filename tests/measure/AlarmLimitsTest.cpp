/*
 * Checks the text forms of alarm limits and the checks on them. It covers a reading band written
 * on the command line (bounds with SI prefixes and units, or a target with a ± percentage), and
 * statistic limits with an optional window. It also covers CheckAlarmLimits, which refuses a whole
 * set of limits that cannot be judged, and the single settings line that AlarmLimitsText writes
 * and ParseAlarmLimitsText reads back. Each refusal must be a CallerMistake whose text contains
 * the quoted reason.
 */
#include "measure/AlarmLimits.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/CommaDecimalLocale.h"

namespace corvane {
namespace {

// Used to spoil bounds, hold times and percentages, which CheckAlarmLimits must refuse as not
// finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// An empty optional marks a bound the band leaves open.
const std::optional<double> kNone;

// A target with a percentage becomes a closed band: 12 mW ± 5 % gives 12e-3 × 0.95 = 11.4e-3 and
// 12e-3 × 1.05 = 12.6e-3. A negative target keeps low below high, so -2 W ± 10 % gives -2.2 to
// -1.8. The unit is the base unit with its prefix taken off, or empty when only a prefix such as
// "m" was written.
TEST(AlarmLimitTextTest, BandsAsTheCommandLineWritesThem) {
    struct Case {
        const char* text;
        std::optional<double> low;
        std::optional<double> high;
        const char* unit;
    } cases[] = {
        {":0.013", kNone, 0.013, ""},
        {"0.011:", 0.011, kNone, ""},
        {" 0.011 : 0.013 ", 0.011, 0.013, ""},
        {"11mW:13mW", 11e-3, 13e-3, "W"},
        {"2.5uJ:", 2.5e-6, kNone, "J"},
        {"2.5\xC2\xB5J:", 2.5e-6, kNone, "J"},  // the micro sign
        {"2.5\xCE\xBCJ:", 2.5e-6, kNone, "J"},  // the Greek mu
        {": 12.9 mW", kNone, 12.9e-3, "W"},
        {"11m:13mW", 11e-3, 13e-3, "W"},  // one unit said is the band's
        {"100pW:1nW", 100e-12, 1e-9, "W"},
        {"-1mW:1kW", -1e-3, 1e3, "W"},
        {"1e-3:2e-3 J", 1e-3, 2e-3, "J"},
        {"12mW+-5%", 11.4e-3, 12.6e-3, "W"},
        {"12mW\xC2\xB1"
         "5%",
         11.4e-3, 12.6e-3, "W"},
        {"12 m \xC2\xB1 5 %", 11.4e-3, 12.6e-3, ""},
        {"-2W+-10%", -2.2, -1.8, "W"},
    };
    // SCOPED_TRACE names the input text in any failure, because the table rows have no names of
    // their own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<ReadingBand> band = ParseLimitText(c.text);
        // ASSERT stops this case at once, so a refused text never reaches value().
        ASSERT_TRUE(band.ok()) << band.error().text;
        ASSERT_EQ(band.value().low.has_value(), c.low.has_value());
        ASSERT_EQ(band.value().high.has_value(), c.high.has_value());
        if (c.low) {
            // The tolerance is relative, one part in 10^12 of the expected bound. For 11e-3 it is
            // 1.1e-14, close enough to catch a wrong prefix scale but loose enough for rounding in
            // the multiply.
            EXPECT_NEAR(*band.value().low, *c.low, std::fabs(*c.low) * 1e-12);
        }
        if (c.high) {
            EXPECT_NEAR(*band.value().high, *c.high, std::fabs(*c.high) * 1e-12);
        }
        EXPECT_EQ(band.value().unit, c.unit);
    }
}

// Each pair is an input and a phrase its error text must contain. Some phrases carry the numbers
// back in base units, as "0.013 W" for 13mW. A zero or negative percentage, including the "+--5%"
// typo, is refused as not above 0 %.
TEST(AlarmLimitTextTest, BadBandsAreRefusedSayingWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "the limit is empty"},
        {" : ", "gives neither bound"},
        {"11mW", "has no colon"},
        {"1:2:3", "more than one colon"},
        {"13mW:11mW", "the low bound 0.013 W lies above the high bound 0.011 W"},
        {"11mW:13mJ", "mixes watts and joules"},
        {"abc:", "\"abc\" is not a number"},
        {"11mA:", "unknown unit \"mA\" in \"11mA\""},
        {"11 xW:", "unknown unit \"xW\""},
        {"11 mW W:", "unknown unit"},
        {"nan:", "not a finite number"},
        {":inf", "not a finite number"},
        {"1e999:", "too large a number"},
        {"12mW+-0%", "must be above 0 %"},
        {"12mW+--5%", "must be above 0 %"},
        {"12mW+-5", "is a percentage"},
        {"12mW+-5%:13mW", "is a percentage"},
        {"+-5%", "no target"},
        {"0W+-5%", "a target of 0"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        const Result<ReadingBand> band = ParseLimitText(text);
        ASSERT_FALSE(band.ok());
        EXPECT_EQ(band.error().kind, Failure::CallerMistake);
        // The test looks for a substring, so the full message may say more than the quoted phrase.
        EXPECT_NE(band.error().text.find(why), std::string::npos) << band.error().text;
    }
}

// The command line may run in a locale that writes 12,9: its limits are
// still written 12.9.
TEST(AlarmLimitTextTest, NumbersHaveADecimalPointUnderACommaLocale) {
    test::CommaDecimalLocale locale;
    // The test is skipped rather than failed where the machine has no such locale, since without
    // it the point cannot be shown.
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const Result<ReadingBand> band = ParseLimitText("12.5mW:12.9mW");
    ASSERT_TRUE(band.ok()) << band.error().text;
    EXPECT_DOUBLE_EQ(*band.value().low, 12.5e-3);
    EXPECT_DOUBLE_EQ(*band.value().high, 12.9e-3);
    // Even under the comma locale, a comma is not taken as a decimal point.
    EXPECT_FALSE(ParseLimitText("12,5mW:").ok());
    const Result<StatisticLimit> drift = ParseStatisticLimitText(AlarmKind::Drift, "0.5%/h:1.5min");
    ASSERT_TRUE(drift.ok()) << drift.error().text;
    // The window is turned into seconds (1.5 min is 90 s), and the damping is left at its default.
    EXPECT_EQ(drift.value(), (StatisticLimit{0.5, 90.0, {}}));
}

// Each row gives the percentage and the window in seconds that the text must give. When the window
// is left out, RMS takes 60 s and drift takes 1800 s. A drift must be written in %/h.
TEST(AlarmLimitTextTest, StatisticLimitsWithTheirWindows) {
    struct Case {
        AlarmKind kind;
        const char* text;
        double percent;
        double windowSeconds;
    } cases[] = {
        {AlarmKind::Rms, "1%", 1.0, 60.0},
        {AlarmKind::Rms, " 0.5 % : 30s ", 0.5, 30.0},
        {AlarmKind::Rms, "1%:1h", 1.0, 3600.0},
        {AlarmKind::PeakToPeak, "5%:1.5 min", 5.0, 90.0},
        {AlarmKind::Drift, "2%/h:30min", 2.0, 1800.0},
        {AlarmKind::Drift, "2 %/h", 2.0, 1800.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<StatisticLimit> limit = ParseStatisticLimitText(c.kind, c.text);
        ASSERT_TRUE(limit.ok()) << limit.error().text;
        EXPECT_EQ(limit.value(), (StatisticLimit{c.percent, c.windowSeconds, {}}));
    }
}

// The messages name the statistic as "RMS stability", "PTP stability" or "drift". A window must
// have a unit and must not be longer than 60 min, so 2 h is reported as 120 min. A Reading kind
// takes no statistic limit at all.
TEST(AlarmLimitTextTest, BadStatisticLimitsAreRefusedSayingWhy) {
    struct Case {
        AlarmKind kind;
        const char* text;
        const char* why;
    } cases[] = {
        {AlarmKind::Rms, "1", "the RMS stability limit \"1\" needs its unit, %"},
        {AlarmKind::Rms, "0%", "the RMS stability limit must be above 0 %"},
        {AlarmKind::PeakToPeak, "-1%", "the PTP stability limit must be above 0 %"},
        {AlarmKind::Drift, "0%/h:30min", "the drift limit must be above 0 %/h"},
        {AlarmKind::Drift, "2%", "needs its unit, %/h"},
        {AlarmKind::Rms, "1%/h", "only a drift is in %/h"},
        {AlarmKind::Rms, "1%:", "no window after the colon"},
        {AlarmKind::Rms, "1%:0min", "the RMS stability window must be longer than 0 min"},
        {AlarmKind::Rms, "1%:5", "needs its unit: s, min or h"},
        {AlarmKind::Rms, "1%:5days", "unknown unit \"days\""},
        {AlarmKind::Rms, "1%:-5s", "is negative"},
        {AlarmKind::PeakToPeak, "1%:2h", "60 min at most, not 120 min"},
        {AlarmKind::Reading, "1%", "no statistic limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<StatisticLimit> limit = ParseStatisticLimitText(c.kind, c.text);
        ASSERT_FALSE(limit.ok());
        EXPECT_EQ(limit.error().kind, Failure::CallerMistake);
        EXPECT_NE(limit.error().text.find(c.why), std::string::npos) << limit.error().text;
    }
}

// A set of limits every one of which the detector can judge by.
AlarmLimits GoodLimits() {
    // The band is 11 to 13 mW. Every statistic limit is set, so each lambda below may dereference
    // rms, peakToPeak or drift.
    AlarmLimits limits;
    limits.band = {11e-3, 13e-3, "W"};
    limits.bandDamping = {2.0, 0.15};  // clears at 11.05 mW and 12.65 mW: just inside the other bound
    limits.rms = StatisticLimit{1.0, 60.0, {5.0, 0.1}};
    limits.peakToPeak = StatisticLimit{5.0, 60.0, {}};
    limits.drift = StatisticLimit{2.0, 3600.0, {}};
    return limits;
}

TEST(CheckAlarmLimitsTest, RefusesWhatCannotBeJudgedSayingWhy) {
    // An empty set of limits passes the check. ParseAlarmLimitsText, below, still refuses a line
    // with no limit in it.
    EXPECT_TRUE(CheckAlarmLimits(AlarmLimits{}).ok());
    EXPECT_TRUE(CheckAlarmLimits(GoodLimits()).ok());
    AlarmLimits point;
    point.band = {12e-3, 12e-3, "W"};
    // A band whose bounds are equal is accepted: only a low bound above the high bound is refused.
    EXPECT_TRUE(CheckAlarmLimits(point).ok());

    // Each lambda spoils one field of GoodLimits. With hysteresis 0.2 instead of 0.15, the
    // clearing points no longer stay inside the other bound. A hysteresis of 1.0 is refused, so it
    // must be below 1, and 3601 s is refused just past the 60 min cap.
    const std::pair<std::function<void(AlarmLimits&)>, const char*> cases[] = {
        {[](AlarmLimits& l) { l.band.low = 14e-3; }, "the low bound 0.014 W lies above the high bound 0.013 W"},
        {[](AlarmLimits& l) { l.band.low = kNaN; }, "the low bound of the reading is not a finite number"},
        {[](AlarmLimits& l) { l.band.high = std::numeric_limits<double>::infinity(); }, "not a finite number"},
        {[](AlarmLimits& l) { l.bandDamping.holdSeconds = -1.0; }, "the hold time of the reading limit"},
        {[](AlarmLimits& l) { l.bandDamping.holdSeconds = kNaN; }, "the hold time of the reading limit"},
        {[](AlarmLimits& l) { l.bandDamping.hysteresis = 0.2; }, "reaches past the other bound"},
        {[](AlarmLimits& l) { l.rms->damping.hysteresis = -0.1; }, "the hysteresis of the RMS stability limit"},
        {[](AlarmLimits& l) { l.rms->damping.hysteresis = 1.0; }, "below 1"},
        {[](AlarmLimits& l) { l.rms->percent = 0.0; }, "the RMS stability limit must be above 0 %, not 0 %"},
        {[](AlarmLimits& l) { l.peakToPeak->percent = -5.0; }, "the PTP stability limit must be above 0 %"},
        {[](AlarmLimits& l) { l.drift->percent = kNaN; }, "the drift limit must be above 0 %/h"},
        {[](AlarmLimits& l) { l.drift->windowSeconds = 0.0; }, "the drift window must be longer than 0 min"},
        {[](AlarmLimits& l) { l.rms->windowSeconds = 3601.0; }, "60 min at most"},
        {[](AlarmLimits& l) { l.peakToPeak->damping.holdSeconds = -0.5; }, "the hold time of the PTP stability limit"},
    };
    for (const auto& [spoil, why] : cases) {
        SCOPED_TRACE(why);
        // A fresh copy for each case means every check sees exactly one fault.
        AlarmLimits limits = GoodLimits();
        spoil(limits);
        const Status checked = CheckAlarmLimits(limits);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().kind, Failure::CallerMistake);
        EXPECT_NE(checked.error().text.find(why), std::string::npos) << checked.error().text;
    }
}

// The line the user's settings and the set-up file keep: every limit back as
// it was, one hold time and hysteresis for all.
TEST(AlarmLimitsTextTest, KeepsEveryLimitOnOneLine) {
    AlarmLimits limits;
    limits.band = {.low = 0.011, .high = 0.0129, .unit = "W"};
    limits.bandDamping = {.holdSeconds = 2.5, .hysteresis = 0.015};
    // The statistic limits carry the band's damping because the line stores one hold time and one
    // hysteresis for all of them. Otherwise the round trip below could not compare equal.
    limits.rms = StatisticLimit{.percent = 1.0, .windowSeconds = 60.0, .damping = limits.bandDamping};
    limits.drift = StatisticLimit{.percent = 2.0, .windowSeconds = 1800.0, .damping = limits.bandDamping};
    const std::string text = AlarmLimitsText(limits);
    // Hysteresis 0.015 is written as 1.5 %, the windows are written in seconds, and the absent p2p
    // limit writes no word.
    EXPECT_EQ(text, "band=0.011W:0.0129W hold=2.5s hysteresis=1.5% rms=1%:60s drift=2%/h:1800s");
    const Result<AlarmLimits> back = ParseAlarmLimitsText(text);
    ASSERT_TRUE(back.ok()) << back.error().text;
    // This compares the whole AlarmLimits, so it also requires every limit the parser gives back
    // to carry the shared damping.
    EXPECT_EQ(back.value(), limits);

    AlarmLimits statisticOnly;
    statisticOnly.peakToPeak = StatisticLimit{.percent = 5.0, .windowSeconds = 30.0, .damping = {1.0, 0.0}};
    // With no band there is no band word. Hold and hysteresis then come from the statistic limit's
    // own damping, and a zero hysteresis is still written, as 0%.
    EXPECT_EQ(AlarmLimitsText(statisticOnly), "hold=1s hysteresis=0% p2p=5%:30s");
    EXPECT_EQ(ParseAlarmLimitsText(AlarmLimitsText(statisticOnly)).value(), statisticOnly);
}

// Lines holding only settings, an unknown word, or a limit that fails the checks are all refused.
// Each message must contain the given phrase.
TEST(AlarmLimitsTextTest, RefusesALineItCannotTakeSayingWhy) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "no limit"},
        {"hold=2s", "no limit"},
        {"band=0.013:0.012", "0.013"},
        {"band=:0.013 colour=red", "unknown word \"colour=red\""},
        {"band=:0.013 hysteresis=100%", "hysteresis"},
        {"rms=0%", "RMS"},
        {"band=:0.013 hold=2", "needs its unit"},
    };
    for (const auto& c : cases) {
        const Result<AlarmLimits> parsed = ParseAlarmLimitsText(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_NE(parsed.error().text.find(c.says), std::string::npos) << c.text << ": " << parsed.error().text;
    }
}

}  // namespace
}  // namespace corvane
