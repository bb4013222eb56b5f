/*
 * Builds the three wavelength popups once and refreshes their items' enabled and checked states
 * from the device state. A choice leaves only as a signal, while the marks follow UpdateItems.
 */
#include "gui/menus/WavelengthPopups.h"

#include "gui/app/UserMessages.h"
#include "presentation/WavelengthMenus.h"

namespace corvane {

WavelengthPopups::WavelengthPopups(QWidget* parent) : QObject(parent) {
    for (int position = 0; position < 3; ++position) {
        popups_[static_cast<std::size_t>(position)] = BuildPopup(position, parent);
    }
}

QMenu* WavelengthPopups::BuildPopup(int position, QWidget* parent) {
    auto* popup = new QMenu(QStringLiteral("Wavelength"), parent);
    // Only positions for which CustomWavelengthCommandId yields an id get a Custom entry, placed
    // before the presets; it is not checkable.
    if (const std::optional<int> custom = CustomWavelengthCommandId(position)) {
        QAction* action = popup->addAction(FromUiText(kCustomWavelengthLabel));
        action->setData(*custom);
        connect(action, &QAction::triggered, this, [this, id = *custom] { emit customChosen(id); });
    }
    for (const WavelengthItem& item : WavelengthPresets(position)) {
        QAction* action = popup->addAction(FromUiText(item.label));
        action->setData(item.commandId);
        action->setCheckable(true);
        // Qt flips a checkable item's mark on every click; here only the
        // meter's reply moves it (UpdateItems), so the click's flip is undone.
        connect(action, &QAction::triggered, this, [this, action, nm = item.wavelengthNm](bool checked) {
            action->setChecked(!checked);
            emit presetChosen(nm);
        });
    }
    return popup;
}

void WavelengthPopups::UpdateItems(const DeviceState& state, bool connected) {
    for (QMenu* popup : popups_) {
        for (QAction* action : popup->actions()) {
            // Each action's data is its command id. An id FindWavelengthItem does not know, the
            // Custom entry's, takes the custom rule, which depends only on whether the meter is
            // connected.
            const int id = action->data().toInt();
            const WavelengthItem* item = FindWavelengthItem(id);
            const CommandUiState rule =
                item ? WavelengthItemRule(*item, state, connected) : CustomWavelengthRule(connected);
            action->setEnabled(rule.enabled);
            // A rule without a checked value leaves the item's mark as it is.
            if (rule.checked) action->setChecked(*rule.checked);
        }
    }
}

}  // namespace corvane
