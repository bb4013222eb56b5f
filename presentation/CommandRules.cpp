/*
 * Holds the table describing every meter-settings, recording and statistics command. Each entry
 * gives a caption, group and checkability, an enable and check rule, and for some a number dialog
 * or recording flags. Each rule is a plain function of the device state, the connection flag and
 * the dBm flag that returns a CommandUiState; toggles and power units share helpers. A
 * static_assert pins the table to SettingsCommand's order so Describe can index it directly, and
 * CommandsOf filters it by group in table order.
 */
#include "presentation/CommandRules.h"

#include <array>
#include <cstddef>

namespace corvane {
namespace {

// Disables while leaving the check mark as it was.
constexpr CommandUiState Disabled() { return {false, std::nullopt}; }
// Disables and clears the mark, for toggles that cannot apply.
constexpr CommandUiState DisabledUnchecked() { return {false, false}; }
constexpr CommandUiState EnabledChecked(bool checked) { return {true, checked}; }

// The rule of every command without one of its own: enabled exactly while
// connected, unchecked.
CommandUiState WhileConnected(const DeviceState&, bool connected, bool) { return {connected, false}; }

// "Stop" of the statistics run: always at hand.
CommandUiState AlwaysEnabled(const DeviceState&, bool, bool) { return {true, false}; }

// The check marks of the user offset and multiplier while connected.
bool HasOffset(const DeviceState& state) { return state.userOffset != 0.0f; }
// Exact float compares: any offset but 0 or multiplier but 1 counts as a correction.
bool HasMultiplier(const DeviceState& state) { return state.userMultiplier != 1.0f; }

CommandUiState NoCorrectionRule(const DeviceState& state, bool connected, bool) {
    // Offset and Multiplier can be checked together; None is checked only while neither is.
    return connected ? EnabledChecked(!HasOffset(state) && !HasMultiplier(state)) : Disabled();
}
CommandUiState OffsetRule(const DeviceState& state, bool connected, bool) {
    return connected ? EnabledChecked(HasOffset(state)) : Disabled();
}
CommandUiState MultiplierRule(const DeviceState& state, bool connected, bool) {
    return connected ? EnabledChecked(HasMultiplier(state)) : Disabled();
}

// Watt and dBm: power units exist only for power measurement.
CommandUiState PowerUnitRule(const DeviceState& state, bool connected, bool checked) {
    // Any nonzero energyMode disables both units and leaves their marks unchanged.
    if (state.energyMode != 0 || !connected) return Disabled();
    return EnabledChecked(checked);
}
CommandUiState WattRule(const DeviceState& state, bool connected, bool powerInDbm) {
    // Watt and dBm take opposite marks from the one flag, so while enabled exactly one is checked.
    return PowerUnitRule(state, connected, !powerInDbm);
}
CommandUiState DbmRule(const DeviceState& state, bool connected, bool powerInDbm) {
    return PowerUnitRule(state, connected, powerInDbm);
}

// A toggle of a meter setting: its state while connected, off otherwise, and
// off whatever the state when the head or firmware lacks it.
CommandUiState ToggleRule(bool available, bool connected, int flag) {
    // Example: anticipation on a head without it stays unchecked and disabled even if
    // state.anticipation is 1.
    if (!available || !connected) return DisabledUnchecked();
    return EnabledChecked(flag != 0);
}
CommandUiState EnergyModeRule(const DeviceState& state, bool connected, bool) {
    return ToggleRule(HasEnergyMode(state), connected, state.energyMode);
}
CommandUiState AnticipationRule(const DeviceState& state, bool connected, bool) {
    return ToggleRule(HasAnticipation(state), connected, state.anticipation);
}
CommandUiState AttenuatorRule(const DeviceState& state, bool connected, bool) {
    return ToggleRule(HasAttenuator(state), connected, state.attenuator);
}

// "Trig Level..." follows the head alone, connected or not.
CommandUiState TrigLevelRule(const DeviceState& state, bool, bool) { return {TakesTriggerLevel(state), std::nullopt}; }

// The number dialogs.
// The units are those the "Status" window shows the figures in (measure/WindowReports).
constexpr NumberPrompt kOffsetPrompt{.caption = "User Offset",
                                     .startFigure = &DeviceState::userOffset,
                                     .command = OffsetCommand,
                                     .quantity = "user offset",
                                     .unit = PromptUnit::Reading};
// The dialog opens with the meter's current userMultiplier; a plain factor carries no unit.
constexpr NumberPrompt kMultiplierPrompt{.caption = "User Multiplier",
                                         .startFigure = &DeviceState::userMultiplier,
                                         .command = MultiplierCommand,
                                         .quantity = "user multiplier",
                                         .unit = PromptUnit::Factor};
constexpr NumberPrompt kTrigLevelPrompt{.caption = "Trig Level",
                                        .startFigure = &DeviceState::triggerLevel,
                                        .command = TrigLevelCommand,
                                        .quantity = "trigger level",
                                        .unit = PromptUnit::Joule};
// Opens with the meter's current maxAnalogOutput, in the readings' own unit.
constexpr NumberPrompt kMaxAnalogOutPrompt{.caption = "2.0475V for a measurement of ...",
                                           .startFigure = &DeviceState::maxAnalogOutput,
                                           .command = MaxAnalogOutCommand,
                                           .quantity = "measurement that gives 2.0475 V on the analog output",
                                           .unit = PromptUnit::Reading};
// Opens with 0 and without the wait cursor; the caption is spelt as it always was.
constexpr NumberPrompt kAnalogOutDelayPrompt{.caption = "Analout Out Delay...",
                                             .showsWaitCursor = false,
                                             .command = AnalogOutDelayCommand,
                                             .quantity = "analog output delay",
                                             .unit = PromptUnit::Second};

// The recording flags of "Start Saving Raw Data", "... Stat" and "... Both".
constexpr RecordingStart kSaveRaw{true, false, false};
// Only the statistics starts also begin a statistics run; raw data alone does not.
constexpr RecordingStart kSaveStatistics{false, true, true};
constexpr RecordingStart kSaveBoth{true, true, true};

// Named values for the table's checkable column, so each row reads without bare true or false.
constexpr bool kCheckable = true;
constexpr bool kPlain = false;

using enum SettingsCommand;
using enum CommandGroup;

// command, caption, group, checkable, rule, number prompt, recording flags
constexpr std::array<SettingsCommandDescriptor, 21> kTable{{
    {None, "None", MeterSettings, kCheckable, NoCorrectionRule, {}, {}},
    {Offset, "Offset", MeterSettings, kCheckable, OffsetRule, kOffsetPrompt, {}},
    {Multiplier, "Multiplier", MeterSettings, kCheckable, MultiplierRule, kMultiplierPrompt, {}},
    {Watt, "Watt", MeterSettings, kCheckable, WattRule, {}, {}},
    {Dbm, "dBm", MeterSettings, kCheckable, DbmRule, {}, {}},
    {EnergyMode, "Energy Mode", MeterSettings, kCheckable, EnergyModeRule, {}, {}},
    {TrigLevel, "Trig Level...", MeterSettings, kPlain, TrigLevelRule, kTrigLevelPrompt, {}},
    {Anticipation, "Anticipation", MeterSettings, kCheckable, AnticipationRule, {}, {}},
    {Attenuator, "Attenuator", MeterSettings, kCheckable, AttenuatorRule, {}, {}},
    {MaxAnalogOut, "Max Analog Out Range...", MeterSettings, kPlain, WhileConnected, kMaxAnalogOutPrompt, {}},
    {AnalogOutDelay, "Analog Out Delay...", MeterSettings, kPlain, WhileConnected, kAnalogOutDelayPrompt, {}},
    {ZeroOffsetMenu, "Zero Offset", MeterSettings, kPlain, WhileConnected, {}, {}},
    {ZeroOffsetToolBar, "Zero Offset", MeterSettings, kPlain, WhileConnected, {}, {}},
    {AboutDevice, "About Device...", MeterSettings, kPlain, WhileConnected, {}, {}},
    {StartSavingRaw, "Start Saving Raw Data", Recording, kCheckable, WhileConnected, {}, kSaveRaw},
    {StartSavingStat, "Start Saving Stat", Recording, kCheckable, WhileConnected, {}, kSaveStatistics},
    {StartSavingBoth, "Start Saving Both", Recording, kCheckable, WhileConnected, {}, kSaveBoth},
    {StopSaving, "Stop Saving", Recording, kPlain, WhileConnected, {}, {}},
    {StartStatistics, "Start", Statistics, kPlain, WhileConnected, {}, {}},
    {StopStatistics, "Stop", Statistics, kPlain, AlwaysEnabled, {}, {}},
    {SendSerialCommand, "Send Serial Command...", MeterSettings, kPlain, WhileConnected, {}, {}},
}};

// One descriptor per command, in the enum's order: Describe indexes the table.
constexpr bool InEnumOrder() {
    // Each entry's command must equal its index, so Describe(command) can read kTable[command]
    // directly.
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (kTable[i].command != static_cast<SettingsCommand>(i)) return false;
    }
    // Also checks that the last enumerator closes the table, so a command added after it without a
    // row fails here.
    return static_cast<std::size_t>(SendSerialCommand) + 1 == kTable.size();
}
// A reordered or missing entry stops the build here rather than misrouting a command at run time.
static_assert(InEnumOrder(), "the table holds every SettingsCommand once, in the enum's order");

}  // namespace

// The span views the static table, so it stays valid for the program's whole run.
std::span<const SettingsCommandDescriptor> SettingsCommandTable() { return kTable; }

const SettingsCommandDescriptor& Describe(SettingsCommand command) {
    // at() throws std::out_of_range for a value outside the enumerators rather than reading past
    // the table.
    return kTable.at(static_cast<std::size_t>(command));
}

std::vector<SettingsCommand> CommandsOf(CommandGroup group) {
    std::vector<SettingsCommand> commands;
    for (const SettingsCommandDescriptor& descriptor : kTable) {
        // Example: Statistics gives StartStatistics and StopStatistics; SendSerialCommand, though
        // last, falls in MeterSettings.
        if (descriptor.group == group) commands.push_back(descriptor.command);
    }
    return commands;
}

}  // namespace corvane
