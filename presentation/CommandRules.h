#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "presentation/CommandIds.h"
#include "presentation/CommandUiState.h"
#include "protocol/DeviceState.h"
#include "protocol/MeterCommand.h"
#include "protocol/MeterCommands.h"

namespace corvane {

// The enable and check rule of a command. `connected`: the port is open (for
// the meter-settings group, the caller also counts a command on its way to
// the meter as not connected); `powerInDbm`: power is shown in dBm.
using CommandRule = CommandUiState (*)(const DeviceState& state, bool connected, bool powerInDbm);

// The unit of the number a dialog asks for (see presentation/PromptLabels).
enum class PromptUnit {
    Reading,  // the readings' own: W, or J in energy mode
    Factor,   // none: the number multiplies
    Joule,
    Second,
};

// The number dialog of a command that asks for a value: its caption, the
// meter's figure it opens with, whether the wait cursor shows meanwhile, and
// what the command sends for the number typed; what the number is and its
// unit, for the label inside the dialog and the status bar's feedback.
struct NumberPrompt {
    std::string_view caption;
    float DeviceState::*startFigure = nullptr;  // none: the dialog opens with 0
    bool showsWaitCursor = true;
    MeterCommand (*command)(float typed) = nullptr;
    std::string_view quantity;  // "trigger level"
    PromptUnit unit = PromptUnit::Factor;

    float StartValue(const DeviceState& state) const { return startFigure ? state.*startFigure : 0.0f; }
};

// The recording flags that "Start Saving ..." sets once a file was chosen
// (savingActive is always set); the caller restarts the sampling counters
// first.
struct RecordingStart {
    bool saveRaw = false;
    bool saveStatistics = false;
    bool startsStatisticsRun = false;

    bool operator==(const RecordingStart&) const = default;
};

// The part of the main window that builds a command and keeps its rule: the
// meter's settings (with Zero Offset, About Device and Send Serial Command;
// disabled while a command is on its way to the meter), the recording, the
// statistics run (both need only the connection).
enum class CommandGroup { MeterSettings, Recording, Statistics };

// Everything the program knows of one command outside the window itself.
struct SettingsCommandDescriptor {
    SettingsCommand command;
    // The item's text ("Zero Offset" appears twice, for the menu item and the
    // tool-bar button, which share one action).
    std::string_view caption;
    CommandGroup group;
    bool checkable;  // the item carries a check mark: the rule's, or a recording start's while its kind records
    CommandRule rule;
    std::optional<NumberPrompt> numberPrompt;      // "Offset", "Trig Level...", ...
    std::optional<RecordingStart> recordingStart;  // "Start Saving ..."
};

// Every command, in the order of SettingsCommand.
std::span<const SettingsCommandDescriptor> SettingsCommandTable();
const SettingsCommandDescriptor& Describe(SettingsCommand command);
// The commands of one group, in the table's order.
std::vector<SettingsCommand> CommandsOf(CommandGroup group);

}  // namespace corvane
