#include "protocol/MeterCommands.h"

#include <cstdio>

#include "protocol/FormatCommandValue.h"

namespace corvane {
namespace {

// The mode of a photodiode head.
constexpr int kPhotodiodeMode = 2;

MeterCommand WithArgument(const char* name, float value) {
    return {name + FormatCommandValue(value), kDefaultCommandTimeoutMs};
}

}  // namespace

std::vector<MeterCommand> NoneCommands() {
    return {{"*OFF00000000", kDefaultCommandTimeoutMs}, {"*MUL00000001", kDefaultCommandTimeoutMs}};
}

MeterCommand OffsetCommand(float typed) { return WithArgument("*OFF", -typed); }
MeterCommand MultiplierCommand(float typed) { return WithArgument("*MUL", typed); }
MeterCommand TrigLevelCommand(float typed) { return WithArgument("*TLC", typed); }
MeterCommand MaxAnalogOutCommand(float typed) { return WithArgument("*AOB", typed); }
MeterCommand AnalogOutDelayCommand(float typed) { return WithArgument("*AOD", typed); }

MeterCommand EnergyModeToggleCommand(const DeviceState& state) {
    return {state.energyMode != 0 ? "*CMX" : "*CMW", kDefaultCommandTimeoutMs};
}

MeterCommand AnticipationToggleCommand(const DeviceState& state) {
    return {state.anticipation != 0 ? "*ANF" : "*ANT", kDefaultCommandTimeoutMs};
}

std::vector<MeterCommand> AttenuatorToggleCommands(const DeviceState& state) {
    return {{state.attenuator != 0 ? "*ATF" : "*ATT", kDefaultCommandTimeoutMs}, WavelengthCommand(state.wavelength)};
}

MeterCommand AboutDeviceCommand() { return {"*VER", kDefaultCommandTimeoutMs}; }

ZeroOffsetPlan ZeroOffsetAction(const DeviceState& state) {
    if (state.energyMode != 0) return {true, std::nullopt};
    const int timeoutMs = state.mode == kPhotodiodeMode ? kPhotodiodeZeroTimeoutMs : kDefaultCommandTimeoutMs;
    return {false, MeterCommand{"*SOU", timeoutMs}};
}


MeterCommand WavelengthCommand(int nm) {
    char text[32];
    std::snprintf(text, sizeof text, "*PWC%.5i", nm);
    return {text, kWavelengthCommandTimeoutMs};
}

}  // namespace corvane
