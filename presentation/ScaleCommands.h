#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "presentation/CommandIds.h"

namespace corvane {

// One command of the scale menus of the main view, the histogram and the
// tuning needle: its menu command id, its menu text (8-bit, micro as the byte
// 0xB5) and the scale index it selects, -1 meaning automatic.
struct ScaleCommand {
    int commandId;
    std::string_view menuText;
    int scaleIndex;
};

inline constexpr int kAutoScaleIndex = -1;

// Every scale menu command, in scale order.
std::span<const ScaleCommand> ScaleCommands();

// The command with this id, or nullptr when it is not a scale command.
const ScaleCommand* FindScaleCommand(int commandId);

// The scale index a command selects (-1 for "Auto"), or nothing when the id is
// not a scale command.
std::optional<int> ScaleIndexForCommand(int commandId);

}  // namespace corvane
