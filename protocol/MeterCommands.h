#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "protocol/DeviceState.h"
#include "protocol/MeterCommand.h"

namespace corvane {

// The meter's commands: every text the program sends the meter is built
// here, the settings from what the user typed or chose and from the meter's
// state as last known. Each is written as it stands.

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

// What the connected head and firmware offer.
bool HasEnergyMode(const DeviceState& state);      // every head but a photodiode
bool HasAnticipation(const DeviceState& state);    // not a photodiode, firmware 1.04 or later
bool HasAttenuator(const DeviceState& state);      // the 3003 head as a photodiode
bool TakesTriggerLevel(const DeviceState& state);  // in energy mode only

// The meter's on/off settings.
enum class MeterToggle { EnergyMode, Anticipation, Attenuator };
// Whether the head has it at all.
bool HasToggle(MeterToggle toggle, const DeviceState& state);
// Its state as DeviceState records it.
bool IsOn(MeterToggle toggle, const DeviceState& state);
// What turns it to the other state (see the three builders below).
std::vector<MeterCommand> ToggleCommands(MeterToggle toggle, const DeviceState& state);

// What turns each setting on or off: energy mode "*CMW", power mode "*CMX";
// anticipation "*ANT" and "*ANF"; the attenuator "*ATT" and "*ATF".
MeterCommand EnergyModeCommand(bool on);
MeterCommand AnticipationCommand(bool on);
MeterCommand AttenuatorCommand(bool on);

// What brings the meter to a mode as DeviceState numbers it: power is
// "*CMX" and then "*CAU" (the reading stream), energy "*CMW" (an energy head
// sends a reading per pulse by itself), a photodiode "*CAU"; any other mode
// (not known) nothing.
std::vector<MeterCommand> ModeCommands(int mode);

// The toggles send what turns the setting to the other state as DeviceState
// records it. After "Energy Mode" the caller rebuilds the menu, since the
// head's wavelength list may change.
MeterCommand EnergyModeToggleCommand(const DeviceState& state);
MeterCommand AnticipationToggleCommand(const DeviceState& state);
// The attenuator changes the head's calibration: the wavelength is sent again
// (with the wavelength time-out), and the caller then runs QueryDeviceInfo so
// that the head's new figures are read back.
std::vector<MeterCommand> AttenuatorToggleCommands(const DeviceState& state);

// The version query, "*VER": the meter answers "Version ..." with its
// firmware's number.
MeterCommand VersionCommand();
// "About Device...": the version query, whose reply text the caller shows in a
// message box with this caption.
MeterCommand AboutDeviceCommand();
inline constexpr std::string_view kAboutDeviceCaption = "About Device...";

// What the device query asks, as the firmware (from the version reply)
// allows: the head information ("*F01" before firmware 1.04, "*F02" from
// it), the serial number ("*SNN", firmware after 1.12 only) and the memory
// image ("*CMD").
MeterCommand HeadInformationCommand(float firmware);
bool HasSerialNumberCommand(float firmware);
MeterCommand SerialNumberCommand();
MeterCommand MemoryImageCommand();

// The reading stream: "*CAU" starts it (the meter acknowledges); "*CSU"
// stops it and has no reply, so it is written in one go and not waited for
// (before the port closes, and to a port a probe asks).
MeterCommand StartStreamingCommand();
std::string StopStreamingCommand();

// The longest text SendRawAndCollect writes to the meter as typed
// (`corvane-cli send`, the automation socket's "send"). The meter's own
// commands are at most 12 bytes ("*OFF-00000.5"); a text goes out one byte
// a millisecond, so a longer one would hold the meter for long while other
// commands wait.
inline constexpr std::size_t kMaxRawTextBytes = 64;
// Success for a text of at most kMaxRawTextBytes; otherwise Refused, saying
// the bound and the text's length.
[[nodiscard]] Status CheckRawText(std::string_view text);

// "*PWC" with the wavelength in nm, at least five digits with leading zeros.
MeterCommand WavelengthCommand(int nm);

// The wavelengths a typed (custom) entry may send, in whole nm: the span of
// the presets. Settings files are held to it as well.
inline constexpr int kMinCustomWavelengthNm = 193;
inline constexpr int kMaxCustomWavelengthNm = 10600;
bool InCustomWavelengthRange(int nm);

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

}  // namespace corvane
