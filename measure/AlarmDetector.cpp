/*
 * Builds one AlarmCondition per limit side and sends each value to the conditions that judge it.
 * Band conditions get every reading, and statistic conditions get their window's figure from one
 * SlidingStatistics sized to the longest statistic window. The constructor fills watched_ with the
 * band first, then RMS, PTP and drift, and both the events and Active() keep that order. MeterAway
 * and MeterBack switch awaySince_ on and off, and going away also empties the windows.
 */
#include "measure/AlarmDetector.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Gives the span SlidingStatistics must cover: the longest window among the statistic limits that
// are set. It is 0 when none is set, which turns the statistics off.
double LongestWindow(const AlarmLimits& limits) {
    double longest = 0.0;
    for (const AlarmKind kind : {AlarmKind::Rms, AlarmKind::PeakToPeak, AlarmKind::Drift}) {
        if (const auto& limit = StatisticLimitOf(limits, kind)) longest = std::max(longest, limit->windowSeconds);
    }
    return longest;
}

// Picks the figure a kind is judged by. The band and the meter are not judged by window figures,
// so they get nothing.
std::optional<double> StatisticOf(const WindowFigures& figures, AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Rms: return figures.rmsPercent;
        case AlarmKind::PeakToPeak: return figures.ptpPercent;
        case AlarmKind::Drift: return figures.driftPercentPerHour;
        case AlarmKind::Reading:
        case AlarmKind::MeterAway: break;
    }
    return std::nullopt;
}

}  // namespace

Result<AlarmDetector> AlarmDetector::Create(const AlarmLimits& limits) {
    // The limits are checked before any condition is built, so the constructor only ever sees
    // limits that passed the check.
    if (Status checked = CheckAlarmLimits(limits); !checked) return checked.error();
    return AlarmDetector(limits);
}

AlarmDetector::AlarmDetector(const AlarmLimits& limits)
    : limits_(limits), statistics_(LongestWindow(limits)), keepsStatistics_(LongestWindow(limits) > 0.0) {
    if (limits.band.high) Watch(AlarmKind::Reading, 0.0, AlarmSide::Above, *limits.band.high, limits.bandDamping);
    if (limits.band.low) Watch(AlarmKind::Reading, 0.0, AlarmSide::Below, *limits.band.low, limits.bandDamping);
    for (const AlarmKind kind : {AlarmKind::Rms, AlarmKind::PeakToPeak, AlarmKind::Drift}) {
        const std::optional<StatisticLimit>& limit = StatisticLimitOf(limits, kind);
        if (!limit) continue;
        Watch(kind, limit->windowSeconds, AlarmSide::Above, limit->percent, limit->damping);
        // A drift can go either way, so a limit of 5 %/h is watched above 5 and below -5. RMS and
        // PTP are watched only above.
        if (kind == AlarmKind::Drift) {
            Watch(kind, limit->windowSeconds, AlarmSide::Below, -limit->percent, limit->damping);
        }
    }
}

void AlarmDetector::Watch(AlarmKind kind, double windowSeconds, AlarmSide side, double limit, AlarmDamping damping) {
    watched_.push_back(Watched{kind, windowSeconds, AlarmCondition(side, limit, damping)});
}

AlarmEvent AlarmDetector::EventOf(const Watched& watched, const AlarmCondition::Told& told) {
    return AlarmEvent{watched.kind, told.change, watched.condition.Side(), told.value, watched.condition.Limit(),
                      told.seconds};
}

std::vector<AlarmEvent> AlarmDetector::NewReading(double value, double seconds) {
    std::vector<AlarmEvent> events;
    // A NaN or infinite value reaches neither the band nor the windows, so it can neither begin a
    // run nor break one.
    if (!std::isfinite(value)) return events;
    for (Watched& watched : watched_) {
        if (watched.kind != AlarmKind::Reading) continue;
        if (const auto told = watched.condition.Judge(value, seconds)) events.push_back(EventOf(watched, *told));
    }
    // The statistic conditions are judged only when Add returns true. With no statistic limit
    // nothing is added at all.
    if (keepsStatistics_ && statistics_.Add(value, seconds)) JudgeStatistics(seconds, events);
    return events;
}

void AlarmDetector::JudgeStatistics(double seconds, std::vector<AlarmEvent>& events) {
    for (Watched& watched : watched_) {
        if (watched.kind == AlarmKind::Reading) continue;
        // Each condition asks for the figures of its own window. When Figures gives nothing, that
        // condition is not called, so a run it holds neither advances nor starts over.
        const std::optional<WindowFigures> figures = statistics_.Figures(watched.windowSeconds);
        if (!figures) continue;
        const std::optional<double> statistic = StatisticOf(*figures, watched.kind);
        if (!statistic) continue;
        if (const auto told = watched.condition.Judge(*statistic, seconds)) events.push_back(EventOf(watched, *told));
    }
}

std::optional<AlarmEvent> AlarmDetector::MeterAway(double seconds) {
    // A second MeterAway before MeterBack tells nothing and keeps the first time.
    if (awaySince_) return std::nullopt;
    awaySince_ = seconds;
    // Runs being held start over, but alarms in force stay. The figures after the gap come only
    // from readings after it.
    for (Watched& watched : watched_) watched.condition.Interrupt();
    statistics_.Clear();
    return AlarmEvent{AlarmKind::MeterAway, AlarmChange::Crossing, AlarmSide::Above, 0.0, 0.0, seconds};
}

std::optional<AlarmEvent> AlarmDetector::MeterBack(double seconds) {
    if (!awaySince_) return std::nullopt;
    awaySince_.reset();
    return AlarmEvent{AlarmKind::MeterAway, AlarmChange::Cleared, AlarmSide::Above, 0.0, 0.0, seconds};
}

std::vector<AlarmEvent> AlarmDetector::Active() const {
    std::vector<AlarmEvent> active;
    for (const Watched& watched : watched_) {
        if (const auto crossing = watched.condition.Alarm()) active.push_back(EventOf(watched, *crossing));
    }
    // The meter-away alarm goes last, with the time the meter went away.
    if (awaySince_) {
        active.push_back(
            AlarmEvent{AlarmKind::MeterAway, AlarmChange::Crossing, AlarmSide::Above, 0.0, 0.0, *awaySince_});
    }
    return active;
}

}  // namespace corvane
