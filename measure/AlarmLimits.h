#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "measure/AlarmEvent.h"

namespace corvane {

// What a user sets for one meter's alarms (measure/AlarmDetector.h judges
// the readings by it): a band on the reading, and limits on statistics of
// the recent readings, each with a hold time and a hysteresis so that noise
// at the edge of a limit does not make it chatter.

// How a limit keeps from chattering. A value beyond the limit becomes an
// alarm only when every reading for holdSeconds is beyond it; the alarm
// clears only when every reading for holdSeconds is back inside the limit by
// the hysteresis, a fraction of the limit's size: with 0.02, an upper limit
// of 12.90 mW clears at 12.642 mW or below, a lower one of 11.00 mW at
// 11.22 mW or above.
struct AlarmDamping {
    double holdSeconds = 0.0;
    double hysteresis = 0.0;

    bool operator==(const AlarmDamping&) const = default;
};

// The band a reading must keep to, in the meter's base unit (W or J); either
// bound may be absent, and with neither the reading raises no alarm. A
// reading above high or below low is beyond; one equal to a bound is inside.
struct ReadingBand {
    std::optional<double> low;
    std::optional<double> high;
    std::string unit;  // "W" or "J" when the text said which, else empty (the meter's own)

    bool operator==(const ReadingBand&) const = default;
};

// A limit on a statistic of the readings of the last windowSeconds: RMS or
// PTP stability in %, or a drift in % of the mean per hour (either way: a
// falling drift is held to -percent).
struct StatisticLimit {
    double percent = 0.0;
    double windowSeconds = 0.0;
    AlarmDamping damping;

    bool operator==(const StatisticLimit&) const = default;
};

struct AlarmLimits {
    ReadingBand band;
    AlarmDamping bandDamping;
    std::optional<StatisticLimit> rms;
    std::optional<StatisticLimit> peakToPeak;
    std::optional<StatisticLimit> drift;

    bool operator==(const AlarmLimits&) const = default;
};

// The windows when the text gives none: a minute for the stabilities, half
// an hour for a drift. No window is longer than an hour, which bounds what
// the detector keeps (measure/SlidingStatistics.h).
inline constexpr double kDefaultStabilityWindowSeconds = 60.0;
inline constexpr double kDefaultDriftWindowSeconds = 1800.0;
inline constexpr double kLongestAlarmWindowSeconds = 3600.0;

// The limit of a statistic kind (Rms, PeakToPeak, Drift); none for the others.
const std::optional<StatisticLimit>& StatisticLimitOf(const AlarmLimits& limits, AlarmKind kind);

// Refuses, with a message that names the limit and the number, limits the
// detector cannot judge by: a number that is not finite, a low bound above
// the high one, a statistic limit of 0 % or below, a window of 0 or below or
// longer than kLongestAlarmWindowSeconds, a negative hold time, a hysteresis
// below 0 or of 1 (the whole limit) or more, and a band whose hysteresis
// reaches past its other bound (the alarm of one side could not clear
// without a reading beyond the other).
[[nodiscard]] Status CheckAlarmLimits(const AlarmLimits& limits);

// The band of target +- percent % (12 mW +- 5 %: 11.4 mW to 12.6 mW);
// refused for a percent of 0 or below or a number that is not finite.
[[nodiscard]] Result<ReadingBand> TargetBand(double target, double percent);

// ---- the limits as the command line writes them -----------------------------
//
// A band ("--limit"): LOW:HIGH, either side optional but not both
// (":0.013", "0.011:", "0.011:0.013"), or a target with a tolerance in %,
// TARGET+-PERCENT% or TARGET±PERCENT% ("12mW+-5%"). Each number may carry a
// prefix (p, n, u, µ, m, k) and the unit (W or J), with or without a blank
// before them: "11mW:13mW", "2.5uJ:", ": 12.9 mW", "11m:13m". Without a unit
// the numbers are in the meter's unit; both sides of a band say the same
// unit or none. Blanks around the parts are allowed.
[[nodiscard]] Result<ReadingBand> ParseLimitText(std::string_view text);

// A statistic limit ("--limit-rms", "--limit-p2p", "--limit-drift"):
// PERCENT%[:WINDOW] for the stabilities ("1%", "5%:30s"), PERCENT%/h[:WINDOW]
// for a drift ("2%/h:30min"); WINDOW is a duration (ParseDurationText) and
// defaults to kDefaultStabilityWindowSeconds or kDefaultDriftWindowSeconds.
// The hold time and hysteresis are left at 0 for the caller to set. kind is
// Rms, PeakToPeak or Drift.
[[nodiscard]] Result<StatisticLimit> ParseStatisticLimitText(AlarmKind kind, std::string_view text);

// A duration: a number and its unit, s, min or h ("30s", "1.5 min", "1h");
// refused without a unit, below 0 or not finite.
[[nodiscard]] Result<double> ParseDurationText(std::string_view text);

// A hysteresis as the user writes it, a percent of the limit from 0 % to
// below 100 % ("1%", "0.5 %"), as the fraction AlarmDamping holds (0.01).
[[nodiscard]] Result<double> ParseHysteresisText(std::string_view text);

// ---- the limits kept in the user's settings and the set-up file ---------------
//
// All of a meter's limits on one line of words KEY=VALUE, each value in the
// command line's form above, the numbers in the C locale's form:
// "band=0.011:0.0129 hold=2s hysteresis=1% rms=1%:60s p2p=5%:60s
// drift=2%/h:1800s" ("band=0.011W:0.0129W" when the band said its unit). A
// target +- percent is kept as the band it makes. One hold time and one
// hysteresis stand for every limit, as the dialog and the command line set
// them: those of the band, or of the first statistic limit without a band.
std::string AlarmLimitsText(const AlarmLimits& limits);
// The line back; refused, naming the word, for an unknown key, a value the
// command line's form refuses, or limits CheckAlarmLimits refuses. A line
// with no limit (empty, or only a hold time or hysteresis) is refused too.
[[nodiscard]] Result<AlarmLimits> ParseAlarmLimitsText(std::string_view text);

}  // namespace corvane
