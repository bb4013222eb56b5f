#pragma once

#include <optional>
#include <ostream>

#include "tests/support/Printers.h"
#include "presentation/CommandUiState.h"

namespace corvane {

// A readable failure message for a command's enable and check state.
inline void PrintTo(const CommandUiState& ui, std::ostream* out) {
    *out << (ui.enabled ? "enabled" : "disabled") << ", "
         << (!ui.checked   ? "check kept"
             : *ui.checked ? "checked"
                           : "unchecked");
}

}  // namespace corvane
