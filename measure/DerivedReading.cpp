/*
 * Names the readings derived from two meters A and B, computes them and gives their units. Derive
 * first checks that both readings exist and came within one interval of each other. It then gives
 * B-A, A+B or the ratio B/A as a plain ratio, in percent or in dB. DeriveNow adds a check against
 * the current time before it calls Derive.
 */
#include "measure/DerivedReading.h"

#include <cmath>
#include <cstdlib>

namespace corvane {

std::string DerivedName(DerivedKind kind, std::string_view a, std::string_view b) {
    const std::string ratio = std::string(b) + "/" + std::string(a);
    switch (kind) {
        case DerivedKind::Ratio: return ratio;
        case DerivedKind::RatioPercent: return ratio + " %";
        case DerivedKind::RatioDb: return ratio + " dB";
        case DerivedKind::Difference: return std::string(b) + "-" + std::string(a);
        case DerivedKind::Sum: return std::string(a) + "+" + std::string(b);
    }
    return ratio;
}

std::optional<double> Derive(DerivedKind kind, const std::optional<TimedReading>& a,
                             const std::optional<TimedReading>& b, std::int64_t intervalMs) {
    if (!a || !b) return std::nullopt;
    // With 1000 ms intervals, readings at 0 and 1000 still combine; readings at 0 and 1001 do not.
    if (std::llabs(a->timeMs - b->timeMs) > intervalMs) return std::nullopt;
    const double av = a->value;
    const double bv = b->value;
    switch (kind) {
        case DerivedKind::Difference: return bv - av;
        case DerivedKind::Sum: return av + bv;
        case DerivedKind::Ratio:
        case DerivedKind::RatioPercent:
        case DerivedKind::RatioDb: break;
    }
    if (av == 0.0) return std::nullopt;
    const double ratio = bv / av;
    // A large B divided by a tiny nonzero A can overflow to infinity, which is no reading.
    if (!std::isfinite(ratio)) return std::nullopt;  // a tiny A
    if (kind == DerivedKind::Ratio) return ratio;
    if (kind == DerivedKind::RatioPercent) return ratio * 100.0;
    // log10 needs a positive argument, so a negative ratio, or a B of 0, has no dB value.
    if (ratio <= 0.0) return std::nullopt;
    return 10.0 * std::log10(ratio);
}

std::optional<double> DeriveNow(DerivedKind kind, const std::optional<TimedReading>& a,
                                const std::optional<TimedReading>& b, std::int64_t intervalMs, std::int64_t nowMs) {
    // With a 1000 ms interval, a reading from 2000 ms ago is still fresh; one from 2001 ms ago is
    // not.
    const auto fresh = [&](const std::optional<TimedReading>& r) { return r && nowMs - r->timeMs <= 2 * intervalMs; };
    if (!fresh(a) || !fresh(b)) return std::nullopt;
    return Derive(kind, a, b, intervalMs);
}

std::optional<std::string> DerivedUnit(DerivedKind kind, std::string_view unitA, std::string_view unitB) {
    switch (kind) {
        case DerivedKind::Ratio: return std::string();
        case DerivedKind::RatioPercent: return std::string("%");
        case DerivedKind::RatioDb: return std::string("dB");
        case DerivedKind::Difference:
        case DerivedKind::Sum: break;
    }
    // The units are compared as exact text.
    if (unitA != unitB) return std::nullopt;
    return std::string(unitA);
}

}  // namespace corvane
