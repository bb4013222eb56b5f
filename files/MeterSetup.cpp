/*
 * Checks a MeterSetup against the rules a set-up file needs to write it and read it back
 * unchanged. Each rule is its own function returning problem text or nothing, so the parser can
 * join any of them to the line it read. CheckMeterSetup runs them in a fixed order: meter count,
 * focus, each meter's texts and layout, derived count, each derived reading, then the combined
 * choices. It stops at the first problem and counts meters from 1 in its texts.
 */
#include "files/MeterSetup.h"

#include "files/LayoutRecordCheck.h"

namespace corvane {
namespace {

// Picks the plural: 1 gives "1 meter", 3 gives "3 meters".
std::string Meters(std::size_t count) { return std::to_string(count) + (count == 1 ? " meter" : " meters"); }

// Puts the place in front and a full stop after: "meter 2: port holds ...".
Status Refuse(const std::string& where, const std::string& problem) {
    return Fail(Failure::BadData, where + ": " + problem + ".");
}

Status CheckMeter(const SetupMeter& meter, std::size_t index) {
    // Indices are 0-based, but the texts count from 1, so index 0 is "meter 1".
    const std::string where = "meter " + std::to_string(index + 1);
    if (SetupProblem p = SetupTextProblem("port", meter.port)) return Refuse(where, *p);
    if (SetupProblem p = SetupTextProblem("serial", meter.serialNumber)) return Refuse(where, *p);
    if (SetupProblem p = SetupTextProblem("limits", meter.alarmLimits)) return Refuse(where, *p);
    const Status layout = CheckLayoutRecord(meter.layout);
    // The layout's text is kept and prefixed with the meter's place, as "meter 2: the mode is 7;
    // ...".
    if (!layout.ok()) return Fail(Failure::BadData, where + ": " + layout.error().text);
    return Success();
}

Status CheckDerived(const DerivedReading& derived, std::size_t index, std::size_t meters) {
    const std::string where = "derived reading " + std::to_string(index + 1);
    // Both indices are checked for range before the pair, so a meter beyond the set-up is reported
    // before a pair of equal meters.
    if (SetupProblem p = MeterIndexProblem("a", derived.a, meters)) return Refuse(where, *p);
    if (SetupProblem p = MeterIndexProblem("b", derived.b, meters)) return Refuse(where, *p);
    if (SetupProblem p = DerivedPairProblem(derived)) return Refuse(where, *p);
    return Success();
}

}  // namespace

SetupProblem MeterCountProblem(std::size_t meters) {
    // No meter at all gets its own text stating the full range 1 to 8.
    if (meters == 0) return "the set-up lists no meter; it must list 1 to " + std::to_string(kMaxSetupMeters);
    if (meters > kMaxSetupMeters) {
        return "the set-up lists " + Meters(meters) + "; it may list at most " + std::to_string(kMaxSetupMeters);
    }
    return std::nullopt;
}

SetupProblem MeterIndexProblem(std::string_view what, std::size_t index, std::size_t meters) {
    // Index 2 with two meters gives "a is meter 3, but the set-up lists 2 meters".
    if (index < meters) return std::nullopt;
    return std::string(what) + " is meter " + std::to_string(index + 1) + ", but the set-up lists " + Meters(meters);
}

SetupProblem DerivedCountProblem(std::size_t derived) {
    if (derived <= kMaxSetupDerived) return std::nullopt;
    return "the set-up has " + std::to_string(derived) + " derived readings; it may have at most " +
           std::to_string(kMaxSetupDerived);
}

SetupProblem DerivedPairProblem(const DerivedReading& derived) {
    // The kind must survive keyword and back; a value with no keyword, or whose keyword names
    // another kind, is unknown.
    if (DerivedKindOfKeyword(DerivedKeyword(derived.kind)) != derived.kind) return "its kind is not known";
    if (derived.a != derived.b) return std::nullopt;
    return "a and b are both meter " + std::to_string(derived.a + 1) + "; a derived reading takes two different meters";
}

SetupProblem IntervalProblem(std::int64_t intervalMs) {
    // Both ends are allowed: 10 and 3600000 pass, 9 does not; the 64-bit parameter takes values no
    // int32 could hold.
    if (intervalMs >= kMinSetupIntervalMs && intervalMs <= kMaxSetupIntervalMs) return std::nullopt;
    return "interval_ms is " + std::to_string(intervalMs) + "; it must be " + std::to_string(kMinSetupIntervalMs) +
           " to " + std::to_string(kMaxSetupIntervalMs);
}

SetupProblem SetupTextProblem(std::string_view what, std::string_view text) {
    // The length 3 keeps the NUL inside the view, where a plain literal would end before it.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        return std::string(what) + " holds a line end or a NUL byte, which a set-up file cannot keep";
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The reader trims blanks from each value, so a blank at either end could not come back; an
    // empty text passes.
    if (!text.empty() && (blank(text.front()) || blank(text.back()))) {
        return std::string(what) + " begins or ends with a space or tab, which a set-up file cannot keep";
    }
    return std::nullopt;
}

Status CheckMeterSetup(const MeterSetup& setup) {
    const std::size_t meters = setup.meters.size();
    // The order of these checks fixes which problem is reported when a set-up has several.
    if (SetupProblem p = MeterCountProblem(meters)) return Fail(Failure::BadData, *p + ".");
    if (SetupProblem p = MeterIndexProblem("focus", setup.focus, meters)) return Fail(Failure::BadData, *p + ".");
    for (std::size_t i = 0; i < meters; ++i) {
        if (Status meter = CheckMeter(setup.meters[i], i); !meter.ok()) return meter;
    }
    if (SetupProblem p = DerivedCountProblem(setup.derived.size())) return Fail(Failure::BadData, *p + ".");
    for (std::size_t i = 0; i < setup.derived.size(); ++i) {
        if (Status derived = CheckDerived(setup.derived[i], i, meters); !derived.ok()) return derived;
    }
    // For example "combined: interval_ms is 5; it must be 10 to 3600000."
    if (SetupProblem p = IntervalProblem(setup.combined.intervalMs)) return Refuse("combined", *p);
    if (SetupProblem p = SetupTextProblem("folder", setup.combined.folder)) return Refuse("combined", *p);
    return Success();
}

}  // namespace corvane
