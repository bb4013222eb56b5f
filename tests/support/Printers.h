#pragma once

#include <optional>
#include <ostream>

#include "base/Result.h"
#include "protocol/MeterCommand.h"

namespace corvane {

// A readable failure message for a meter command.
inline void PrintTo(const MeterCommand& command, std::ostream* out) {
    *out << '"' << command.text << "\" (" << command.timeoutMs << " ms)";
}

// Failure kinds by name in failure messages.
inline void PrintTo(Failure kind, std::ostream* out) { *out << FailureName(kind); }

namespace test {

// The kind of a failed result, or nothing for a success: a table of cases
// compares one value per call.
template <typename T>
std::optional<Failure> FailureOf(const Result<T>& result) {
    if (result.ok()) return std::nullopt;
    return result.error().kind;
}

}  // namespace test
}  // namespace corvane
