/*
 * Lists the items of the three Scale popups as command ids with column breaks, picks the popup for
 * a meter's mode and shift, and converts between scale commands and a view's scale choice. Texts
 * and indexes come from the ScaleCommands table, so these tables hold only ids. ScaleItemChecked
 * reads, and WithScaleCommand writes, the same two ViewChoices fields: viewAutoScale and
 * viewScaleIndex.
 */
#include "presentation/ScaleMenus.h"

#include <array>

#include "presentation/ScaleCommands.h"

namespace corvane {

namespace {

// Auto, then 30 mW up to 10 KW (scale indexes 21 to 32), all in one column.
constexpr std::array<ScaleMenuItem, 13> kPowerItems{{
    {kAutoScaleCommandId, false},
    {32881, false},
    {32882, false},
    {32883, false},
    {32884, false},
    {32885, false},
    {32886, false},
    {32887, false},
    {32888, false},
    {32889, false},
    {32890, false},
    {32891, false},
    {32892, false},
}};

// The flag on 32927 ("1 J") starts the second column, so the first column holds Auto and the items
// up to "300 mJ".
constexpr std::array<ScaleMenuItem, 19> kEnergyItems{{
    {kAutoScaleCommandId, false},
    {32893, false},
    {32895, false},
    {32896, false},
    {32897, false},
    {32898, false},
    {32899, false},
    {32900, false},
    {32901, false},
    {32927, true},
    {32928, false},
    {32929, false},
    {32930, false},
    {32931, false},
    {32932, false},
    {32902, false},
    {32903, false},
    {32904, false},
    {32905, false},
}};

// Runs from 3 nW (index 7) up to 3 W (index 25). The second column starts at command 32925, which
// is scale index 16.
constexpr std::array<ScaleMenuItem, 20> kLowPowerItems{{
    {kAutoScaleCommandId, false},
    {32907, false},
    {32908, false},
    {32909, false},
    {32910, false},
    {32911, false},
    {32921, false},
    {32922, false},
    {32923, false},
    {32924, false},
    {32925, true},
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

std::span<const ScaleMenuItem> ScaleMenuItems(ScalePopup popup) {
    switch (popup) {
        case ScalePopup::Power: return kPowerItems;
        case ScalePopup::Energy: return kEnergyItems;
        case ScalePopup::LowPower: return kLowPowerItems;
    }
    // Reached only for a value outside the three enumerators, such as one cast from an int, and
    // gives an empty span.
    return {};
}

std::optional<ScalePopup> ScalePopupFor(int mode, int scaleShifted) {
    // The shift is tested only with mode 0. ScalePopupFor(0, 1) gives LowPower, while
    // ScalePopupFor(1, 1) still gives Energy.
    if (scaleShifted == 1 && mode == 0) return ScalePopup::LowPower;
    switch (mode) {
        case 0: return ScalePopup::Power;
        case 1: return ScalePopup::Energy;
        case 2: return ScalePopup::LowPower;
        default: return std::nullopt;
    }
}

bool ScaleItemChecked(int commandId, const ViewChoices& view) {
    // Auto is decided by the flag alone. Through the index, the Auto command (-1) would otherwise
    // match any view whose fixed index is -1.
    if (commandId == kAutoScaleCommandId) return view.viewAutoScale == 1;
    const std::optional<int> index = ScaleIndexForCommand(commandId);
    // An id that is not a scale command is never checked.
    return index && *index == view.viewScaleIndex;
}

ViewChoices WithScaleCommand(ViewChoices view, int commandId) {
    const std::optional<int> index = ScaleIndexForCommand(commandId);
    if (!index) return view;
    // For example, 32884 gives viewAutoScale 0 and index 24, and the Auto command gives
    // viewAutoScale 1 and index -1.
    view.viewAutoScale = commandId == kAutoScaleCommandId ? 1 : 0;
    view.viewScaleIndex = *index;
    return view;
}

}  // namespace corvane
