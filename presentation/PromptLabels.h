#pragma once

#include <string>
#include <string_view>

#include "presentation/CommandRules.h"
#include "protocol/DeviceState.h"

namespace corvane {

// The labels inside the entry dialogs: what the number or text asked for
// is, its unit and the range the program takes. The ranges are those the
// program holds a typed entry to (presentation/NumberEntry and the custom
// wavelength's check); the captions stay the dialogs' own.

// A number command's dialog: "The trigger level in J: a number between
// -1e10 and 1e10." The readings' unit is J in energy mode, W otherwise.
std::string NumberPromptLabel(const NumberPrompt& prompt, const DeviceState& state);

// A "Custom" wavelength's dialog (kCustomWavelengthCommandId or
// kOpenCustomWavelengthCommandId): the range the entry is held to, and the
// presets the head offers in that popup, lowest to highest, when it offers any.
std::string CustomWavelengthLabel(int commandId, const DeviceState& state);

// The time graph's "Set X Axis..." dialog.
std::string TimeGraphSpanLabel();

// "Send Serial Command...": what is sent, its longest length, and where the
// answer shows.
std::string SendCommandLabel();

// The port dialog while it asks.
inline constexpr std::string_view kPortDialogLabel =
    "Choose the meter's port from the list, or type a device path such as /dev/ttyUSB0.";

}  // namespace corvane
