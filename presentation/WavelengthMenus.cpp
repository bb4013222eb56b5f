/*
 * Maps a head's version to one of three wavelength popups and supplies each popup's presets and
 * custom command. It also decides, from the device state, when each entry is enabled and checked.
 * Presets are looked up by command id across both preset tables, the first table first. Custom
 * entries either check the typed wavelength's range before building a command or send it
 * unchecked.
 */
#include "presentation/WavelengthMenus.h"

#include <array>
#include <cstdio>

#include "base/ClassicLocale.h"

namespace corvane {
namespace {

constexpr int kSecondListHead = 3002;
constexpr int kCustomOnlyHead = 3003;

// Each entry pairs a command id with its shown label, the whole wavelength sent and compared, and
// its bit in the device's mask.
constexpr std::array<WavelengthItem, 20> kFirstPopup{{
    {32806, "193", 193, 0},    {32807, "213", 213, 1},    {32808, "248", 248, 2},    {32809, "266", 266, 3},
    {32810, "308", 308, 4},    {32811, "337", 337, 5},    {32812, "355", 355, 6},    {32813, "488", 488, 7},
    {32814, "514", 514, 8},    {32815, "532", 532, 9},    {32816, "578", 578, 10},   {32817, "632", 632, 11},
    {32818, "694", 694, 12},   {32819, "720", 720, 13},   {32820, "810", 810, 14},   {32821, "980", 980, 15},
    {32822, "1064", 1064, 16}, {32823, "1550", 1550, 17}, {32824, "2100", 2100, 18}, {32825, "10600", 10600, 19},
}};

// Ids are not in menu order; each is bound to its own label, wavelength and bit.
constexpr std::array<WavelengthItem, 20> kSecondPopup{{
    {32870, "193", 193, 0},    {32871, "248", 248, 1},    {32872, "266", 266, 2},    {32853, "325", 325, 3},
    {32854, "351", 351, 4},    {32855, "440", 440, 5},    {32856, "448", 448, 6},    {32857, "514.5", 514, 7},
    {32873, "532", 532, 8},    {32859, "632.8", 632, 9},  {32860, "670", 670, 10},   {32874, "694", 694, 11},
    {32862, "780", 780, 12},   {32863, "850", 850, 13},   {32875, "980", 980, 14},   {32876, "1064", 1064, 15},
    {32866, "1310", 1310, 16}, {32867, "1480", 1480, 17}, {32877, "1550", 1550, 18}, {32869, "1620", 1620, 19},
}};

// A linear scan; the returned pointer is into a static table, so it stays valid for the program's
// run.
const WavelengthItem* FindIn(std::span<const WavelengthItem> items, int commandId) {
    for (const WavelengthItem& item : items) {
        if (item.commandId == commandId) return &item;
    }
    return nullptr;
}

// Bits outside 0 to 31 count as unset, which keeps the shift within the width of unsigned.
bool MaskHasBit(int mask, int bit) { return bit >= 0 && bit < 32 && ((static_cast<unsigned>(mask) >> bit) & 1u) != 0; }

}  // namespace

int WavelengthMenuPosition(int headVersion) {
    switch (headVersion) {
        case kSecondListHead: return 1;
        case kCustomOnlyHead: return 2;
        default: return 0;
    }
}

std::span<const WavelengthItem> WavelengthPresets(int position) {
    switch (position) {
        case 0: return kFirstPopup;
        case 1: return kSecondPopup;
        // Position 2 and any other position have no presets.
        default: return {};
    }
}

std::optional<int> CustomWavelengthCommandId(int position) {
    switch (position) {
        case 0: return kCustomWavelengthCommandId;
        case 2: return kOpenCustomWavelengthCommandId;
        // Position 1 has no custom entry.
        default: return std::nullopt;
    }
}

const WavelengthItem* FindWavelengthItem(int commandId) {
    if (const WavelengthItem* item = FindIn(kFirstPopup, commandId)) return item;
    return FindIn(kSecondPopup, commandId);
}

CommandUiState WavelengthItemRule(const WavelengthItem& item, const DeviceState& state, bool connected) {
    CommandUiState ui{MaskHasBit(state.wavelengthMask, item.maskBit), std::nullopt};
    // While disconnected the checked state stays unset, so this rule does not decide it.
    if (connected) ui.checked = state.wavelength == item.wavelengthNm;
    return ui;
}

CommandUiState CustomWavelengthRule(bool connected) { return {connected, std::nullopt}; }

float CustomWavelengthStartValue(int commandId, const DeviceState& state) {
    return commandId == kOpenCustomWavelengthCommandId ? static_cast<float>(state.wavelength) : 0.0f;
}

CustomWavelengthOutcome CustomWavelengthWithRangeCheck(float typed) {
    const int nm = TruncateToInt(typed);
    // Truncation comes before the range check, so the check sees the same whole number that would
    // be sent.
    if (!InCustomWavelengthRange(nm)) return {std::nullopt, std::string(kWavelengthNotAvailableMessage)};
    return {WavelengthCommand(nm), {}};
}

MeterCommand CustomWavelengthWithoutRangeCheck(float typed) { return WavelengthCommand(TruncateToInt(typed)); }

}  // namespace corvane
