#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/DeviceState.h"
#include "shell/CommandUiState.h"
#include "shell/MeterCommand.h"

namespace corvane {

// Command ids of the main frame's meter-settings, recording and statistics
// commands.
namespace settings_command {
inline constexpr int kNone = 32837;
inline constexpr int kOffset = 32835;
inline constexpr int kMultiplier = 32836;
inline constexpr int kWatt = 32878;
inline constexpr int kDbm = 32879;
inline constexpr int kEnergyMode = 32940;
inline constexpr int kTrigLevel = 32827;
inline constexpr int kAnticipation = 32949;
inline constexpr int kAttenuator = 32951;
inline constexpr int kMaxAnalogOut = 32832;
inline constexpr int kAnalogOutDelay = 32960;
inline constexpr int kZeroOffsetMenu = 32939;
inline constexpr int kZeroOffsetToolBar = 32957;
inline constexpr int kAboutDevice = 32933;
inline constexpr int kStartSavingRaw = 32828;
inline constexpr int kStartSavingStat = 32829;
inline constexpr int kStartSavingBoth = 32830;
inline constexpr int kStopSaving = 32831;
inline constexpr int kStartStatistics = 32936;
inline constexpr int kStopStatistics = 32802;
inline constexpr int kSendSerialCommand = 32938;
}  // namespace settings_command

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

// "None": offset 0, then multiplier 1.
std::vector<MeterCommand> NoneCommands();
// The meter holds the negation of the user's offset: "*OFF" with minus the
// number typed, so 0.5 sends "*OFF-00000.5".
MeterCommand OffsetCommand(float typed);
MeterCommand MultiplierCommand(float typed);
MeterCommand TrigLevelCommand(float typed);
// The measurement that gives 2.0475 V on the analog output.
MeterCommand MaxAnalogOutCommand(float typed);
MeterCommand AnalogOutDelayCommand(float typed);

// The toggles send what turns the setting to the other state as DeviceState
// records it. After "Energy Mode" the caller rebuilds the menu, since the
// head's wavelength list may change.
MeterCommand EnergyModeToggleCommand(const DeviceState& state);
MeterCommand AnticipationToggleCommand(const DeviceState& state);
// The attenuator changes the head's calibration: the wavelength is sent again
// (with the wavelength time-out), and the caller then runs QueryDeviceInfo so
// that the head's new figures are read back.
std::vector<MeterCommand> AttenuatorToggleCommands(const DeviceState& state);

// "About Device...": the version query, whose reply text the caller shows in a
// message box with this caption.
MeterCommand AboutDeviceCommand();
inline constexpr std::string_view kAboutDeviceCaption = "About Device...";

// What "Zero Offset" does.
struct ZeroOffsetPlan {
    // Energy mode: nothing is sent; one reading of 0.0 goes to the acquisition
    // engine as if the meter had sent it.
    bool feedZeroReading = false;
    // Otherwise "*SOU", waited for longer on a photodiode head.
    std::optional<MeterCommand> command;

    bool operator==(const ZeroOffsetPlan&) const = default;
};
ZeroOffsetPlan ZeroOffsetAction(const DeviceState& state);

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
