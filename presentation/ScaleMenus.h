#pragma once

#include <optional>
#include <span>

#include "measure/ViewChoices.h"

namespace corvane {

// Menu 143: the three "Scale" popups of the main view (the tuning needle
// uses the same menu). Their texts and scale indexes are those of
// ScaleCommands().
enum class ScalePopup { Power = 0, Energy = 1, LowPower = 2 };

struct ScaleMenuItem {
    int commandId;
    bool newColumn;  // the item starts the popup's second column
};

// The items of one popup, in menu order.
std::span<const ScaleMenuItem> ScaleMenuItems(ScalePopup popup);

// The popup for the head: low power for a shifted head in power mode,
// otherwise the popup at the position of mode; none while mode is not one of
// 0, 1, 2 (-1: the meter is not identified yet).
std::optional<ScalePopup> ScalePopupFor(int mode, int scaleShifted);

// The check mark of an item: "Auto" while the view scales automatically,
// every other item while its scale index is the view's fixed index (both
// items of a pair such as "1 W" and "1 J" alike). Both can be checked at once.
bool ScaleItemChecked(int commandId, const ViewChoices& view);

// The view after choosing a scale command: "Auto" sets automatic scaling and
// index -1, any other the command's index with automatic scaling off. An id
// that is not a scale command leaves the view as it is.
ViewChoices WithScaleCommand(ViewChoices view, int commandId);

}  // namespace corvane
