#include "presentation/CommandRules.h"

#include <algorithm>
#include <array>
#include <string>

#include "presentation/WavelengthMenus.h"

namespace corvane {
namespace {

namespace id = settings_command;

constexpr std::array<SettingsCommandInfo, 21> kTable{{
    {id::kNone, "None"},
    {id::kOffset, "Offset"},
    {id::kMultiplier, "Multiplier"},
    {id::kWatt, "Watt"},
    {id::kDbm, "dBm"},
    {id::kEnergyMode, "Energy Mode"},
    {id::kTrigLevel, "Trig Level..."},
    {id::kAnticipation, "Anticipation"},
    {id::kAttenuator, "Attenuator"},
    {id::kMaxAnalogOut, "Max Analog Out Range..."},
    {id::kAnalogOutDelay, "Analog Out Delay..."},
    {id::kZeroOffsetMenu, "Zero Offset"},
    {id::kZeroOffsetToolBar, "Zero Offset"},
    {id::kAboutDevice, "About Device..."},
    {id::kStartSavingRaw, "Start Saving Raw Data"},
    {id::kStartSavingStat, "Start Saving Stat"},
    {id::kStartSavingBoth, "Start Saving Both"},
    {id::kStopSaving, "Stop Saving"},
    {id::kStartStatistics, "Start"},
    {id::kStopStatistics, "Stop"},
    {id::kSendSerialCommand, "Send Serial Command..."},
}};

constexpr CommandUiState Disabled() { return {false, std::nullopt}; }
constexpr CommandUiState DisabledUnchecked() { return {false, false}; }
constexpr CommandUiState EnabledChecked(bool checked) { return {true, checked}; }
constexpr CommandUiState WhileConnected(bool connected) { return {connected, false}; }

// A toggle of a meter setting: its state while connected, off otherwise, and
// off whatever the state when the head or firmware lacks it.
CommandUiState ToggleRule(bool available, bool connected, int flag) {
    if (!available || !connected) return DisabledUnchecked();
    return EnabledChecked(flag != 0);
}

// Watt and dBm: power units exist only for power measurement.
CommandUiState PowerUnitRule(const DeviceState& state, bool connected, bool checked) {
    if (state.energyMode != 0 || !connected) return Disabled();
    return EnabledChecked(checked);
}

// The check marks of the user offset and multiplier while connected.
CommandUiState UserCorrectionRule(int commandId, const DeviceState& state) {
    const bool hasOffset = state.userOffset != 0.0f;
    const bool hasMultiplier = state.userMultiplier != 1.0f;
    switch (commandId) {
        case id::kNone: return EnabledChecked(!hasOffset && !hasMultiplier);
        case id::kOffset: return EnabledChecked(hasOffset);
        default: return EnabledChecked(hasMultiplier);
    }
}

}  // namespace

std::span<const SettingsCommandInfo> SettingsCommandTable() { return kTable; }

const SettingsCommandInfo* FindSettingsCommand(int commandId) {
    const auto it = std::find_if(kTable.begin(), kTable.end(),
                                 [commandId](const SettingsCommandInfo& c) { return c.commandId == commandId; });
    return it == kTable.end() ? nullptr : &*it;
}

CommandUiState RuleFor(int commandId, const DeviceState& state, bool connected, bool powerInDbm) {
    switch (commandId) {
        case id::kNone:
        case id::kOffset:
        case id::kMultiplier: return connected ? UserCorrectionRule(commandId, state) : Disabled();
        case id::kWatt: return PowerUnitRule(state, connected, !powerInDbm);
        case id::kDbm: return PowerUnitRule(state, connected, powerInDbm);
        case id::kEnergyMode: return ToggleRule(HasEnergyMode(state), connected, state.energyMode);
        case id::kTrigLevel: return {TakesTriggerLevel(state), std::nullopt};
        case id::kAnticipation: return ToggleRule(HasAnticipation(state), connected, state.anticipation);
        case id::kAttenuator: return ToggleRule(HasAttenuator(state), connected, state.attenuator);
        case id::kStopStatistics: return {true, false};
        default: return WhileConnected(connected);
    }
}

std::optional<NumberPrompt> NumberPromptFor(int commandId, const DeviceState& state) {
    switch (commandId) {
        case id::kOffset: return NumberPrompt{"User Offset", state.userOffset, true};
        case id::kMultiplier: return NumberPrompt{"User Multiplier", state.userMultiplier, true};
        case id::kTrigLevel: return NumberPrompt{"Trig Level", state.triggerLevel, true};
        case id::kMaxAnalogOut: return NumberPrompt{"2.0475V for a measurement of ...", state.maxAnalogOutput, true};
        case id::kAnalogOutDelay: return NumberPrompt{"Analout Out Delay...", 0.0f, false};
        default: return std::nullopt;
    }
}

std::optional<MeterCommand> NumberCommandFor(int commandId, float typed) {
    switch (commandId) {
        case id::kOffset: return OffsetCommand(typed);
        case id::kMultiplier: return MultiplierCommand(typed);
        case id::kTrigLevel: return TrigLevelCommand(typed);
        case id::kMaxAnalogOut: return MaxAnalogOutCommand(typed);
        case id::kAnalogOutDelay: return AnalogOutDelayCommand(typed);
        default: return std::nullopt;
    }
}

std::optional<RecordingStart> RecordingStartFor(int commandId) {
    switch (commandId) {
        case id::kStartSavingRaw: return RecordingStart{true, false, false};
        case id::kStartSavingStat: return RecordingStart{false, true, true};
        case id::kStartSavingBoth: return RecordingStart{true, true, true};
        default: return std::nullopt;
    }
}

}  // namespace corvane
