#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// What two meters tell together: B against A (a ratio as a number, in % or
// in dB), their difference B - A, or their sum.
enum class DerivedKind { Ratio, RatioPercent, RatioDb, Difference, Sum };

// A derived reading of two meters, A and B, named by their place among the
// meters of a recording or a window (0 is the first).
struct DerivedReading {
    DerivedKind kind = DerivedKind::Ratio;
    std::size_t a = 0;
    std::size_t b = 1;
    bool operator==(const DerivedReading&) const = default;
};

// A meter's reading and when it came, in milliseconds of a clock every meter
// shares (a steady one: only differences count).
struct TimedReading {
    double value = 0.0;
    std::int64_t timeMs = 0;
};

// The name of a derived reading, which is also its column's heading: "B/A",
// "B/A %", "B/A dB", "B-A", "A+B" with the meters' names (their serial
// numbers where known) in place of A and B.
std::string DerivedName(DerivedKind kind, std::string_view a = "A", std::string_view b = "B");

// The word that names a kind on the command line: "ratio", "percent", "db",
// "difference", "sum"; and back (nothing for a word that names none).
std::string_view DerivedKeyword(DerivedKind kind);
std::optional<DerivedKind> DerivedKindOfKeyword(std::string_view word);

// The derived reading of A's and B's latest readings, or nothing when one
// side has none, when they came more than one interval apart (one of them is
// stale), when a ratio would divide by zero, or when a ratio in dB is not
// positive. The dB of a ratio is 10 log10(B/A): the meters measure power or
// energy.
std::optional<double> Derive(DerivedKind kind, const std::optional<TimedReading>& a,
                             const std::optional<TimedReading>& b, std::int64_t intervalMs);

}  // namespace corvane
