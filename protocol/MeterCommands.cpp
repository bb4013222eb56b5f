/*
 * Builds every command as its text paired with the time the sender waits for the reply; only
 * StopStreamingCommand returns a bare string. Numeric settings join a four-character name to
 * FormatCommandValue's eight-character argument. The capability checks read the head's mode,
 * firmware and head version from DeviceState. Each toggle sends the command for the opposite of
 * the setting DeviceState records.
 */
#include "protocol/MeterCommands.h"

#include <cstdio>
#include <string>

#include "protocol/FormatCommandValue.h"

namespace corvane {
namespace {

// DeviceState::mode of a power and of an energy head.
constexpr int kPowerMode = 0;
constexpr int kEnergyMode = 1;
// The firmware that first knows the anticipation commands.
constexpr float kAnticipationFirmware = 1.04f;
// The firmware that first answers "*F02" in place of "*F01".
constexpr float kHeadInformationF02Firmware = 1.04f;
// The last firmware that knows no "*SNN".
constexpr float kLastFirmwareWithoutSerialNumber = 1.12f;
// The only head with an attenuator, and only as a photodiode.
constexpr int kAttenuatorHeadVersion = 3003;

// No range check here: a magnitude of 1e10 or more comes out cut short, so the typed value must
// pass CheckCommandValue first. For example, "*TLC" with 2 gives "*TLC00000002".
MeterCommand WithArgument(const char* name, float value) {
    return {name + FormatCommandValue(value), kDefaultCommandTimeoutMs};
}

}  // namespace

std::vector<MeterCommand> NoneCommands() {
    // These are the same texts OffsetCommand(0) and MultiplierCommand(1) build: the negated zero
    // still formats as "00000000".
    return {{"*OFF00000000", kDefaultCommandTimeoutMs}, {"*MUL00000001", kDefaultCommandTimeoutMs}};
}

// Checking the typed value is enough, since CheckCommandValue looks only at its magnitude and
// finiteness.
MeterCommand OffsetCommand(float typed) { return WithArgument("*OFF", -typed); }
MeterCommand MultiplierCommand(float typed) { return WithArgument("*MUL", typed); }
MeterCommand TrigLevelCommand(float typed) { return WithArgument("*TLC", typed); }
MeterCommand MaxAnalogOutCommand(float typed) { return WithArgument("*AOB", typed); }
MeterCommand AnalogOutDelayCommand(float typed) { return WithArgument("*AOD", typed); }

bool HasEnergyMode(const DeviceState& state) { return state.mode != kPhotodiodeMode; }

bool HasAnticipation(const DeviceState& state) {
    return state.mode != kPhotodiodeMode && state.firmwareVersion >= kAnticipationFirmware;
}

bool HasAttenuator(const DeviceState& state) {
    return state.mode == kPhotodiodeMode && state.headVersion == kAttenuatorHeadVersion;
}

// Reads the recorded energy-mode setting, not the head's mode, so a head that has energy mode but
// is set to power mode gives false.
bool TakesTriggerLevel(const DeviceState& state) { return state.energyMode != 0; }

bool HasToggle(MeterToggle toggle, const DeviceState& state) {
    switch (toggle) {
        case MeterToggle::EnergyMode: return HasEnergyMode(state);
        case MeterToggle::Anticipation: return HasAnticipation(state);
        case MeterToggle::Attenuator: return HasAttenuator(state);
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

bool IsOn(MeterToggle toggle, const DeviceState& state) {
    switch (toggle) {
        case MeterToggle::EnergyMode: return state.energyMode != 0;
        case MeterToggle::Anticipation: return state.anticipation != 0;
        case MeterToggle::Attenuator: return state.attenuator != 0;
    }
    return false;
}

std::vector<MeterCommand> ToggleCommands(MeterToggle toggle, const DeviceState& state) {
    switch (toggle) {
        case MeterToggle::EnergyMode: return {EnergyModeToggleCommand(state)};
        case MeterToggle::Anticipation: return {AnticipationToggleCommand(state)};
        case MeterToggle::Attenuator: return AttenuatorToggleCommands(state);
    }
    return {};
}

MeterCommand EnergyModeCommand(bool on) { return {on ? "*CMW" : "*CMX", kDefaultCommandTimeoutMs}; }
MeterCommand AnticipationCommand(bool on) { return {on ? "*ANT" : "*ANF", kDefaultCommandTimeoutMs}; }
MeterCommand AttenuatorCommand(bool on) { return {on ? "*ATT" : "*ATF", kDefaultCommandTimeoutMs}; }

std::vector<MeterCommand> ModeCommands(int mode) {
    switch (mode) {
        // "*CMX" goes first, so the reading stream starts in power mode.
        case kPowerMode: return {EnergyModeCommand(false), StartStreamingCommand()};
        case kEnergyMode: return {EnergyModeCommand(true)};
        case kPhotodiodeMode: return {StartStreamingCommand()};
        default: return {};
    }
}

// An energyMode of 0 sends "*CMW"; any other value sends "*CMX".
MeterCommand EnergyModeToggleCommand(const DeviceState& state) { return EnergyModeCommand(state.energyMode == 0); }

MeterCommand AnticipationToggleCommand(const DeviceState& state) {
    return AnticipationCommand(state.anticipation == 0);
}

std::vector<MeterCommand> AttenuatorToggleCommands(const DeviceState& state) {
    // The attenuator command goes first; the wavelength follows with the 6000 ms wavelength
    // time-out.
    return {AttenuatorCommand(state.attenuator == 0), WavelengthCommand(state.wavelength)};
}

MeterCommand VersionCommand() { return {"*VER", kDefaultCommandTimeoutMs}; }
MeterCommand AboutDeviceCommand() { return VersionCommand(); }

MeterCommand HeadInformationCommand(float firmware) {
    // Firmware 1.03 asks "*F01"; firmware 1.04 and later ask "*F02".
    return {firmware < kHeadInformationF02Firmware ? "*F01" : "*F02", kDefaultCommandTimeoutMs};
}

// The comparison is strict: 1.12 gets no "*SNN" and 1.13 does.
bool HasSerialNumberCommand(float firmware) { return firmware > kLastFirmwareWithoutSerialNumber; }
MeterCommand SerialNumberCommand() { return {"*SNN", kDefaultCommandTimeoutMs}; }
MeterCommand MemoryImageCommand() { return {"*CMD", kDefaultCommandTimeoutMs}; }

MeterCommand StartStreamingCommand() { return {"*CAU", kDefaultCommandTimeoutMs}; }
std::string StopStreamingCommand() { return "*CSU"; }

ZeroOffsetPlan ZeroOffsetAction(const DeviceState& state) {
    // Energy mode sends nothing and feeds a zero reading instead; otherwise "*SOU" waits 22000 ms
    // on a photodiode head and 3000 ms on any other.
    if (state.energyMode != 0) return {true, std::nullopt};
    const int timeoutMs = state.mode == kPhotodiodeMode ? kPhotodiodeZeroTimeoutMs : kDefaultCommandTimeoutMs;
    return {false, MeterCommand{"*SOU", timeoutMs}};
}

Status CheckRawText(std::string_view text) {
    // A text of exactly 64 bytes passes; one of 65 is refused, with a message ending "this one has
    // 65."
    if (text.size() <= kMaxRawTextBytes) return Success();
    return Fail(Failure::Refused, "A text to send is at most " + std::to_string(kMaxRawTextBytes) +
                                      " bytes (the meter's commands are at most 12); this one has " +
                                      std::to_string(text.size()) + ".");
}

MeterCommand WavelengthCommand(int nm) {
    char text[32];
    // %.5i pads with zeros to at least five digits: 532 gives "*PWC00532" and 10600 gives
    // "*PWC10600". The 32-byte buffer holds any int.
    std::snprintf(text, sizeof text, "*PWC%.5i", nm);
    return {text, kWavelengthCommandTimeoutMs};
}

// Both bounds are inclusive: 193 and 10600 are in range.
bool InCustomWavelengthRange(int nm) { return nm >= kMinCustomWavelengthNm && nm <= kMaxCustomWavelengthNm; }

}  // namespace corvane
