#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/DerivedChoice.h"

namespace corvane {

// DerivedKind, DerivedReading (which two meters) and their keywords are in
// files/DerivedChoice.h, where a set-up file reads them.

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

// The derived reading of A's and B's latest readings, or nothing when one
// side has none, when they came more than one interval apart (one of them is
// stale), when a ratio would divide by zero, or when a ratio in dB is not
// positive. The dB of a ratio is 10 log10(B/A): the meters measure power or
// energy.
std::optional<double> Derive(DerivedKind kind, const std::optional<TimedReading>& a,
                             const std::optional<TimedReading>& b, std::int64_t intervalMs);

// The derived reading to show at nowMs: Derive's, and nothing once either
// reading is older than two intervals (its meter gives no more readings: a
// value made from it would be stale). Two intervals, not one, leave room for
// a reading that is late by the time its batch of input is read.
std::optional<double> DeriveNow(DerivedKind kind, const std::optional<TimedReading>& a,
                                const std::optional<TimedReading>& b, std::int64_t intervalMs, std::int64_t nowMs);

// The unit of a derived reading of two meters whose readings are in unitA
// and unitB ("W" or "J"): none for a plain ratio (""), "%" and "dB" for its
// other forms, the meters' own for a difference or a sum. Nothing when a
// difference or a sum would add watts to joules.
std::optional<std::string> DerivedUnit(DerivedKind kind, std::string_view unitA, std::string_view unitB);

}  // namespace corvane
