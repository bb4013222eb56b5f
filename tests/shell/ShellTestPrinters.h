#pragma once

#include <optional>
#include <ostream>

#include "shell/CommandUiState.h"
#include "shell/MeterCommand.h"

namespace corvane {

// Readable failure messages for the shell's small value types.
inline void PrintTo(const MeterCommand& command, std::ostream* out) {
    *out << '"' << command.text << "\" (" << command.timeoutMs << " ms)";
}

inline void PrintTo(const CommandUiState& ui, std::ostream* out) {
    *out << (ui.enabled ? "enabled" : "disabled") << ", "
         << (!ui.checked ? "check kept" : *ui.checked ? "checked" : "unchecked");
}

}  // namespace corvane
