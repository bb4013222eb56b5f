#pragma once

#include <string_view>

namespace corvane {

// What an alarm is about: the reading against its band, a statistic of the
// recent readings against its limit, or the meter itself gone away.
enum class AlarmKind {
    Reading,     // the reading, in the meter's unit (W or J)
    Rms,         // RMS stability: the readings' standard deviation in % of their mean
    PeakToPeak,  // PTP stability: their maximum less their minimum, in % of their mean
    Drift,       // the slope of their least-squares line, in % of their mean per hour
    MeterAway,   // the meter went away
};

// Which limit a value crossed: a band's high (Above) or low (Below) bound, a
// drift's rising (Above) or falling (Below) limit. The stabilities have only
// Above; a meter away has no side (Above).
enum class AlarmSide { Above, Below };

enum class AlarmChange {
    Crossing,  // the value went beyond its limit and stayed there for the hold time
    Cleared,   // it came back inside the limit by the hysteresis and stayed there for the hold time
};

// One alarm told, or its end. The time is that of the reading that began it
// (the first beyond the limit, or the first back inside it), on the steady
// clock the detector is fed with; the hold time has passed since, so it is
// told later than it happened. Value and limit are in the meter's unit for a
// reading, in % for the stabilities, in % per hour for a drift; the value is
// that of the reading (or the statistic) that began it. For MeterAway value
// and limit are 0 and the time is when the meter went away or came back.
struct AlarmEvent {
    AlarmKind kind = AlarmKind::Reading;
    AlarmChange change = AlarmChange::Crossing;
    AlarmSide side = AlarmSide::Above;
    double value = 0.0;
    double limit = 0.0;
    double seconds = 0.0;

    bool operator==(const AlarmEvent&) const = default;
};

// The kind's words in the texts that tell an alarm: "reading", "RMS
// stability", "PTP stability" (as a statistics block labels them), "drift",
// "meter".
constexpr const char* AlarmKindName(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Reading: return "reading";
        case AlarmKind::Rms: return "RMS stability";
        case AlarmKind::PeakToPeak: return "PTP stability";
        case AlarmKind::Drift: return "drift";
        case AlarmKind::MeterAway: return "meter";
    }
    return "?";
}

// The kind as a key in what programs read (the outputs' JSON, the
// environment of a program run at an alarm): "reading", "rms", "p2p",
// "drift", "meter".
constexpr const char* AlarmKindKey(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Reading: return "reading";
        case AlarmKind::Rms: return "rms";
        case AlarmKind::PeakToPeak: return "p2p";
        case AlarmKind::Drift: return "drift";
        case AlarmKind::MeterAway: return "meter";
    }
    return "?";
}

// The unit an event's value and limit are in: the meter's ("W" or "J") for a
// reading, "%" for the stabilities, "%/h" for a drift; none for a meter away.
constexpr std::string_view AlarmValueUnit(AlarmKind kind, std::string_view meterUnit) {
    switch (kind) {
        case AlarmKind::Reading: return meterUnit;
        case AlarmKind::Rms:
        case AlarmKind::PeakToPeak: return "%";
        case AlarmKind::Drift: return "%/h";
        case AlarmKind::MeterAway: break;
    }
    return {};
}

}  // namespace corvane
