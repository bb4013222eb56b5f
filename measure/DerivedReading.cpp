#include "measure/DerivedReading.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace corvane {
namespace {

constexpr std::array<std::pair<DerivedKind, std::string_view>, 5> kKeywords = {{
    {DerivedKind::Ratio, "ratio"},
    {DerivedKind::RatioPercent, "percent"},
    {DerivedKind::RatioDb, "db"},
    {DerivedKind::Difference, "difference"},
    {DerivedKind::Sum, "sum"},
}};

}  // namespace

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

std::string_view DerivedKeyword(DerivedKind kind) {
    for (const auto& [k, word] : kKeywords) {
        if (k == kind) return word;
    }
    return "ratio";
}

std::optional<DerivedKind> DerivedKindOfKeyword(std::string_view word) {
    for (const auto& [kind, keyword] : kKeywords) {
        if (keyword == word) return kind;
    }
    return std::nullopt;
}

std::optional<double> Derive(DerivedKind kind, const std::optional<TimedReading>& a,
                             const std::optional<TimedReading>& b, std::int64_t intervalMs) {
    if (!a || !b) return std::nullopt;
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
    if (!std::isfinite(ratio)) return std::nullopt;  // a tiny A
    if (kind == DerivedKind::Ratio) return ratio;
    if (kind == DerivedKind::RatioPercent) return ratio * 100.0;
    if (ratio <= 0.0) return std::nullopt;
    return 10.0 * std::log10(ratio);
}

}  // namespace corvane
