/*
 * Builds the texts shown inside the entry dialogs: the quantity, its unit, then the range the
 * entry is held to. The generic range is one shared string tied to CheckCommandValue's limit by a
 * static_assert, so changing that limit stops compilation until the text is rewritten.
 */
#include "presentation/PromptLabels.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/Windows1252Text.h"
#include "presentation/CommandFeedback.h"
#include "presentation/CommandIds.h"
#include "presentation/WavelengthMenus.h"
#include "protocol/FormatCommandValue.h"
#include "protocol/MeterCommands.h"

namespace corvane {
namespace {

// What presentation/NumberEntry takes: CheckCommandValue's limit.
static_assert(kCommandValueLimit == 1e10f, "the range below is written for this limit");
constexpr std::string_view kEntryRange = "a number between -1e10 and 1e10";

std::string UnitText(PromptUnit unit, const DeviceState& state) {
    switch (unit) {
        // Readings follow the meter's mode: any nonzero energyMode gives J.
        case PromptUnit::Reading: return state.energyMode != 0 ? " in J" : " in W";
        case PromptUnit::Joule: return " in J";
        case PromptUnit::Second: return " in seconds";
        case PromptUnit::Factor: return " (no unit)";
    }
    // Reached only for a value outside the enum's four, giving no unit text.
    return {};
}

// The lowest and highest preset of the first popup that the head offers.
std::optional<std::pair<int, int>> OfferedPresets(const DeviceState& state) {
    // Items the head does not enable are skipped. The span starts at the first enabled item and
    // widens from there, so with none enabled the result is empty and the label leaves out the
    // presets.
    std::optional<std::pair<int, int>> span;
    for (const WavelengthItem& item : WavelengthPresets(0)) {
        if (!WavelengthItemRule(item, state, false).enabled) continue;
        if (!span) span = std::pair{item.wavelengthNm, item.wavelengthNm};
        span->first = std::min(span->first, item.wavelengthNm);
        span->second = std::max(span->second, item.wavelengthNm);
    }
    return span;
}

}  // namespace

std::string NumberPromptLabel(const NumberPrompt& prompt, const DeviceState& state) {
    return "The " + std::string(prompt.quantity) + UnitText(prompt.unit, state) + ": " + std::string(kEntryRange) + ".";
}

std::string CustomWavelengthLabel(int commandId, const DeviceState& state) {
    // Any id other than kCustomWavelengthCommandId gets the generic range; only that id names the
    // custom wavelength limits and the head's presets.
    if (commandId != kCustomWavelengthCommandId) {
        return "The wavelength in nm: " + std::string(kEntryRange) + ", decimals dropped.";
    }
    std::string label = "The wavelength in nm: from " + std::to_string(kMinCustomWavelengthNm) + " to " +
                        std::to_string(kMaxCustomWavelengthNm) + ", decimals dropped.";
    if (const auto presets = OfferedPresets(state)) {
        // The head's name is converted from Windows-1252 to UTF-8 before it joins the label.
        label += " The head " + ToUtf8FromWindows1252(state.detectorName) + " offers presets from " +
                 std::to_string(presets->first) + " to " + std::to_string(presets->second) + " nm.";
    }
    return label;
}

std::string TimeGraphSpanLabel() { return "The span of the X axis in seconds: " + std::string(kEntryRange) + "."; }

std::string SendCommandLabel() {
    return "Text for the meter, sent as typed: at most " + std::to_string(kMaxRawTextBytes) +
           " characters (\"*VER\" asks for its version). What the meter sends within " +
           std::string(kSerialAnswerWindowText) + " shows below.";
}

}  // namespace corvane
