#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

// Which derived reading of which two meters: the choice as a combined
// recording, the command line and a set-up file (files/MeterSetup.h) hold it.
// What it gives and its name are in measure/DerivedReading.h.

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

// The word that names a kind on the command line and in a set-up file:
// "ratio", "percent", "db", "difference", "sum"; and back (nothing for a word
// that names none).
std::string_view DerivedKeyword(DerivedKind kind);
std::optional<DerivedKind> DerivedKindOfKeyword(std::string_view word);

// A derived reading as a command line names it: KIND, or KIND:B/A with the
// meters numbered from 1 in the order they were given ("db:3/1": the third
// meter against the first); KIND alone is the second against the first.
// Nothing for a word that names no kind, a malformed B/A, one meter twice, or
// a meter beyond `meters`.
std::optional<DerivedReading> DerivedReadingOfText(std::string_view text, std::size_t meters);

}  // namespace corvane
