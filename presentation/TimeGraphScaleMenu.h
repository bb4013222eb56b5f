#pragma once

#include <span>
#include <vector>

#include "presentation/ScaleMenus.h"

namespace corvane {

// The "Scale" popups of the histogram's right-click menu. Its power and
// energy popups are those of the main view; its low-power popup runs from
// 3 micro to 3 units in one column.
std::span<const ScaleMenuItem> TimeGraphScaleMenuItems(ScalePopup popup);

// The popups the menu holds for the head, in menu order: the one that fits
// the mode (low power for a shifted head in power mode), or all three while
// the meter's mode is not known.
std::vector<ScalePopup> TimeGraphScalePopupsFor(int mode, int scaleShifted);

// An item's check mark for the histogram's scale index (-1 automatic):
// "Auto" while the range is automatic, every other item while its scale is
// the fixed one.
bool HistogramScaleItemChecked(int commandId, int scaleIndex);

}  // namespace corvane
