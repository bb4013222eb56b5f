/*
 * Builds the histogram's scale menus on the main view's menus. It uses its own shorter low-power
 * popup and the main popups otherwise, and takes check marks from the histogram's scale index
 * instead of a ViewChoices.
 */
#include "presentation/TimeGraphScaleMenu.h"

#include <array>
#include <optional>

#include "presentation/ScaleCommands.h"

namespace corvane {

namespace {

// Same ids as the main low-power list from 32922 onward, with no column break.
constexpr std::array<ScaleMenuItem, 14> kLowPowerItems{{
    {kAutoScaleCommandId, false},
    {32922, false},
    {32923, false},
    {32924, false},
    {32925, false},
    {32926, false},
    {32918, false},
    {32919, false},
    {32920, false},
    {32881, false},
    {32882, false},
    {32883, false},
    {32884, false},
    {32885, false},
}};

}  // namespace

std::span<const ScaleMenuItem> TimeGraphScaleMenuItems(ScalePopup popup) {
    if (popup == ScalePopup::LowPower) return kLowPowerItems;
    return ScaleMenuItems(popup);
}

std::vector<ScalePopup> TimeGraphScalePopupsFor(int mode, int scaleShifted) {
    if (const std::optional<ScalePopup> popup = ScalePopupFor(mode, scaleShifted)) return {*popup};
    // While ScalePopupFor finds no popup, for example with mode -1, all three popups are offered.
    return {ScalePopup::Power, ScalePopup::Energy, ScalePopup::LowPower};
}

bool HistogramScaleItemChecked(int commandId, int scaleIndex) {
    const std::optional<int> index = ScaleIndexForCommand(commandId);
    // The Auto command's index is -1, so Auto is checked exactly when scaleIndex is -1.
    return index && *index == scaleIndex;
}

}  // namespace corvane
