/*
 * Maps the needle view's scale choices to and from menu commands; an invalid scale index stands
 * for automatic scaling.
 */
#include "presentation/NeedleChoices.h"

#include "measure/ScaleTable.h"

namespace corvane {

int NeedleScaleIndexOf(int index) { return MeasurementScales().IsValidIndex(index) ? index : kAutoScaleIndex; }

NeedleChoices WithNeedleScaleCommand(NeedleChoices choices, int commandId) {
    // Commands that name no scale leave the choices unchanged.
    if (const std::optional<int> index = ScaleIndexForCommand(commandId)) choices.scaleIndex = *index;
    return choices;
}

std::optional<ScalePopup> NeedleScalePopupFor(int mode, int scaleShifted) {
    // A shifted scale always gets the low-power popup, whatever the mode.
    if (scaleShifted == 1) return ScalePopup::LowPower;
    return ScalePopupFor(mode, scaleShifted);
}

bool NeedleScaleItemChecked(int commandId, int scaleIndex) {
    const std::optional<int> index = ScaleIndexForCommand(commandId);
    // False for any command that names no scale.
    return index && *index == scaleIndex;
}

}  // namespace corvane
