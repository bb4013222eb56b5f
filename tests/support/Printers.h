#pragma once

#include <ostream>

#include "protocol/MeterCommand.h"

namespace corvane {

// A readable failure message for a meter command.
inline void PrintTo(const MeterCommand& command, std::ostream* out) {
    *out << '"' << command.text << "\" (" << command.timeoutMs << " ms)";
}

}  // namespace corvane
