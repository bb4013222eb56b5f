#pragma once

#include <optional>

namespace corvane {

// What a command-update rule decides for one menu item or tool-bar button.
struct CommandUiState {
    bool enabled = false;
    // The check mark to show; empty when the rule leaves it as it was.
    std::optional<bool> checked;

    bool operator==(const CommandUiState&) const = default;
};

}  // namespace corvane
