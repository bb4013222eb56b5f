#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "presentation/CommandIds.h"
#include "presentation/CommandUiState.h"
#include "protocol/DeviceState.h"
#include "protocol/MeterCommand.h"
#include "protocol/MeterCommands.h"

namespace corvane {

// One preset of a "Wavelength" popup: the label shown (exactly, "514.5"
// included), the whole wavelength sent and compared, and the bit of
// DeviceState::wavelengthMask that says the head offers it.
struct WavelengthItem {
    int commandId;
    std::string_view label;
    int wavelengthNm;
    int maskBit;
};

// The "Custom" entries: with a range check in the first popup, without one in
// the third.
inline constexpr std::string_view kCustomWavelengthLabel = "Custom";
inline constexpr std::string_view kCustomWavelengthCaption = "Custom Wavelength...";
inline constexpr std::string_view kWavelengthNotAvailableMessage = "This wavelength is not available!";
// The range the first popup's custom entry accepts is InCustomWavelengthRange
// (protocol/MeterCommands.h): 193 to 10600 nm.

// Which of the three popups the menu keeps for a head: 1 for 3002, 2 for
// 3003, 0 for any other (also before a meter has answered).
int WavelengthMenuPosition(int headVersion);

// The presets of the popup at a position, in menu order: 20 at position 0
// (after its "Custom"), 20 at position 1, none at position 2.
std::span<const WavelengthItem> WavelengthPresets(int position);
// The popup's "Custom" command id: 32826 at position 0, 32950 at position 2.
std::optional<int> CustomWavelengthCommandId(int position);
// The preset with this id in any popup, or nullptr.
const WavelengthItem* FindWavelengthItem(int commandId);

// A preset is enabled exactly when its mask bit is set (the mask keeps the
// last meter's value, so also while disconnected); while connected it is
// checked exactly when the meter's wavelength is its own.
CommandUiState WavelengthItemRule(const WavelengthItem& item, const DeviceState& state, bool connected);
// Both "Custom" entries: enabled exactly while connected.
CommandUiState CustomWavelengthRule(bool connected);

// The number the custom dialog opens with: 0 for 32826, the meter's current
// wavelength for 32950.
float CustomWavelengthStartValue(int commandId, const DeviceState& state);

// Outcome of a custom entry: the command to send, or the message to show
// (and nothing sent).
struct CustomWavelengthOutcome {
    std::optional<MeterCommand> command;
    std::string message;
};
// 32826: the number is truncated toward zero; outside 193 to 10600 nothing is
// sent and the user is told the wavelength is not available.
CustomWavelengthOutcome CustomWavelengthWithRangeCheck(float typed);
// 32950: the number truncated toward zero is sent as it is.
MeterCommand CustomWavelengthWithoutRangeCheck(float typed);

}  // namespace corvane
