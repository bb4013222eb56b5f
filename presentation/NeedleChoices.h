#pragma once

#include <optional>

#include "presentation/ScaleCommands.h"
#include "presentation/ScaleMenus.h"

namespace corvane {

// What the user chose for the tuning needle: the scale of its arc and whether
// the arc runs from 0 or from minus the full scale.
struct NeedleChoices {
    // A scale table index, or kAutoScaleIndex: the scale is found for each reading.
    int scaleIndex = kAutoScaleIndex;
    // The arc runs from minus to plus the full scale instead of from 0.
    bool symmetrical = false;

    bool operator==(const NeedleChoices&) const = default;
};

// The scale index to keep for an index from a layout record or a caller: an
// index that names no scale of the table counts as automatic.
int NeedleScaleIndexOf(int index);

// The choices after a command of the scale popup; an id that is not a scale
// command leaves them as they are.
NeedleChoices WithNeedleScaleCommand(NeedleChoices choices, int commandId);

// The needle's scale popup: the low-power one for a shifted head whatever the
// mode (energy included), otherwise the popup at the position of mode; none
// while mode is not 0, 1 or 2.
std::optional<ScalePopup> NeedleScalePopupFor(int mode, int scaleShifted);

// The check mark of a scale item: "Auto" while the scale is automatic, every
// other item while it selects the fixed scale (both items of a pair such as
// "1 W" and "1 J" alike).
bool NeedleScaleItemChecked(int commandId, int scaleIndex);

}  // namespace corvane
