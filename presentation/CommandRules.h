#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/DeviceState.h"
#include "protocol/MeterCommand.h"
#include "protocol/MeterCommands.h"
#include "presentation/CommandIds.h"
#include "presentation/CommandUiState.h"

namespace corvane {

// One command of the table: its id and its menu text ("Zero Offset" appears
// twice, for the menu item and the tool-bar button).
struct SettingsCommandInfo {
    int commandId;
    std::string_view menuText;
};

std::span<const SettingsCommandInfo> SettingsCommandTable();
// The entry for this id, or nullptr when it is not one of these commands.
const SettingsCommandInfo* FindSettingsCommand(int commandId);

// The command-update rule of a command of the table. `connected`: the port is
// open; `powerInDbm`: power is shown in dBm. Ids outside the table get the
// default rule of every command: enabled exactly while connected, unchecked.
CommandUiState RuleFor(int commandId, const DeviceState& state, bool connected, bool powerInDbm);

// The number dialog of a command that asks for a value: its caption, the
// value it opens with, and whether the wait cursor shows meanwhile.
struct NumberPrompt {
    std::string_view caption;
    float startValue = 0.0f;
    bool showsWaitCursor = true;
};
// For "Offset", "Multiplier", "Trig Level...", "Max Analog Out Range..." and
// "Analog Out Delay..."; nothing for any other id.
std::optional<NumberPrompt> NumberPromptFor(int commandId, const DeviceState& state);
// What one of those commands sends for the number typed; nothing for another id.
std::optional<MeterCommand> NumberCommandFor(int commandId, float typed);

// The recording flags that "Start Saving ..." sets once a file was chosen
// (savingActive is always set); the caller restarts the sampling counters
// first. Nothing for another id.
struct RecordingStart {
    bool saveRaw = false;
    bool saveStatistics = false;
    bool startsStatisticsRun = false;

    bool operator==(const RecordingStart&) const = default;
};
std::optional<RecordingStart> RecordingStartFor(int commandId);

}  // namespace corvane
