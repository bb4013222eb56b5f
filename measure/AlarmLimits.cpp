/*
 * Checks alarm limits for values the detector cannot judge, and builds the band of a target with a
 * tolerance. CheckAlarmLimits runs the band's check first, then one check per statistic in the
 * order RMS, peak-to-peak, drift, and returns the first refusal it meets. Both the band check and
 * each statistic check end with CheckDamping on their hold time and hysteresis. StatisticLimitOf
 * is the read-only way from an AlarmKind to its optional limit. The text parsers use
 * StatisticLimitOf and CheckAlarmLimits too.
 */
#include "measure/AlarmLimits.h"

#include <cmath>
#include <utility>

#include "base/ClassicLocaleFormat.h"

namespace corvane {

namespace {

// "%g" drops trailing zeros and keeps at most six significant digits, so messages show 60 rather
// than 60.000000.
std::string Number(double value) {
    std::string out;
    FormatInClassicLocale(out, "%g", value);
    return out;
}

Error Refuse(std::string text) { return Fail(Failure::CallerMistake, std::move(text)); }

// isfinite is tested first because NaN fails every comparison and would otherwise pass the "< 0"
// tests.
Status CheckDamping(const AlarmDamping& damping, const std::string& name) {
    if (!std::isfinite(damping.holdSeconds) || damping.holdSeconds < 0.0) {
        return Refuse("the hold time of the " + name + " limit must be 0 s or more, not " +
                      Number(damping.holdSeconds) + " s");
    }
    if (!std::isfinite(damping.hysteresis) || damping.hysteresis < 0.0 || damping.hysteresis >= 1.0) {
        return Refuse("the hysteresis of the " + name + " limit must be 0 or more and below 1 (the whole limit), not " +
                      Number(damping.hysteresis));
    }
    return Success();
}

Status CheckBand(const ReadingBand& band, const AlarmDamping& damping) {
    // The unit serves only the messages; the band's numbers are compared as they stand.
    const std::string unit = band.unit.empty() ? std::string() : " " + band.unit;
    if (band.low && !std::isfinite(*band.low)) return Refuse("the low bound of the reading is not a finite number");
    if (band.high && !std::isfinite(*band.high)) return Refuse("the high bound of the reading is not a finite number");
    if (band.low && band.high && *band.low > *band.high) {
        return Refuse("the low bound " + Number(*band.low) + unit + " lies above the high bound " + Number(*band.high) +
                      unit);
    }
    if (Status damped = CheckDamping(damping, "reading"); !damped) return damped;
    if (band.low && band.high) {
        // The clear points move inward by the hysteresis times the bound's size. fabs keeps a
        // negative bound moving inward too: a low of -1 with 0.1 clears at -0.9. Bounds 11 and 13
        // with 0.2 clear at 10.4 and 13.2, past the other bound, so they are refused.
        const double highClearsAt = *band.high - damping.hysteresis * std::fabs(*band.high);
        const double lowClearsAt = *band.low + damping.hysteresis * std::fabs(*band.low);
        if (highClearsAt < *band.low || lowClearsAt > *band.high) {
            return Refuse("the hysteresis of the reading limit, " + Number(damping.hysteresis) +
                          ", reaches past the other bound of " + Number(*band.low) + unit + " to " +
                          Number(*band.high) + unit + ": an alarm on one side could only clear beyond the other");
        }
    }
    return Success();
}

Status CheckStatistic(const AlarmLimits& limits, AlarmKind kind) {
    const std::optional<StatisticLimit>& limit = StatisticLimitOf(limits, kind);
    if (!limit) return Success();
    const std::string name = AlarmKindName(kind);
    const std::string unit = kind == AlarmKind::Drift ? " %/h" : " %";
    if (!std::isfinite(limit->percent) || limit->percent <= 0.0) {
        return Refuse("the " + name + " limit must be above 0" + unit + ", not " + Number(limit->percent) + unit);
    }
    // Computed before the checks so every message can state the window in minutes: 7200 s is
    // reported as 120 min against the 60 min most.
    const double minutes = limit->windowSeconds / 60.0;
    if (!std::isfinite(limit->windowSeconds) || limit->windowSeconds <= 0.0) {
        return Refuse("the " + name + " window must be longer than 0 min, not " + Number(minutes) + " min");
    }
    if (limit->windowSeconds > kLongestAlarmWindowSeconds) {
        return Refuse("the " + name + " window may be " + Number(kLongestAlarmWindowSeconds / 60.0) +
                      " min at most, not " + Number(minutes) + " min");
    }
    return CheckDamping(limit->damping, name);
}

}  // namespace

const std::optional<StatisticLimit>& StatisticLimitOf(const AlarmLimits& limits, AlarmKind kind) {
    // A static empty optional lets Reading and MeterAway still get a valid reference back.
    static const std::optional<StatisticLimit> none;
    switch (kind) {
        case AlarmKind::Rms: return limits.rms;
        case AlarmKind::PeakToPeak: return limits.peakToPeak;
        case AlarmKind::Drift: return limits.drift;
        case AlarmKind::Reading:
        case AlarmKind::MeterAway: break;
    }
    return none;
}

Status CheckAlarmLimits(const AlarmLimits& limits) {
    // The band is checked even with neither bound set; it then passes on its bounds, but its
    // damping is still checked.
    if (Status band = CheckBand(limits.band, limits.bandDamping); !band) return band;
    for (const AlarmKind kind : {AlarmKind::Rms, AlarmKind::PeakToPeak, AlarmKind::Drift}) {
        if (Status statistic = CheckStatistic(limits, kind); !statistic) return statistic;
    }
    return Success();
}

Result<ReadingBand> TargetBand(double target, double percent) {
    if (!std::isfinite(target)) return Refuse("the target is not a finite number");
    // A target of 0 would give a tolerance of 0 and a band of one point, so it is refused.
    if (target == 0.0) return Refuse("a target of 0 has no tolerance in %: give a band, such as -1mW:1mW");
    if (!std::isfinite(percent) || percent <= 0.0) {
        return Refuse("the tolerance around the target must be above 0 %, not " + Number(percent) + " %");
    }
    // fabs keeps the band the right way round for a negative target: -12 with 5 % gives -12.6 to
    // -11.4. The unit is left empty for the caller to set.
    const double tolerance = std::fabs(target) * percent / 100.0;
    ReadingBand band;
    band.low = target - tolerance;
    band.high = target + tolerance;
    return band;
}

}  // namespace corvane
