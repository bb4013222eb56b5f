#pragma once

#include <array>
#include <functional>

#include <QMenu>
#include <QObject>

#include "protocol/DeviceState.h"

namespace corvane {

// The three "Wavelength" popups of the "Settings" menu, built once: the
// first with "Custom" and the presets 193 to 10600 nm, the second with the
// presets 193 to 1620 nm, the third with "Custom" alone. The frame keeps one
// of them in its menu, by head version. Each item's command id is its
// action's data.
class WavelengthPopups : public QObject {
    Q_OBJECT
public:
    explicit WavelengthPopups(QWidget* parent);

    QMenu* Popup(int position) const { return popups_[static_cast<std::size_t>(position)]; }
    // Check and enable every item by the state, as the menu is about to show.
    void UpdateItems(const DeviceState& state, bool connected);

signals:
    // A preset was chosen: the wavelength to send.
    void presetChosen(int nm);
    // A "Custom" entry was chosen: 32826 (with range check) or 32950.
    void customChosen(int commandId);

private:
    QMenu* BuildPopup(int position, QWidget* parent);

    std::array<QMenu*, 3> popups_{};
};

}  // namespace corvane
