/*
 * Builds a scale popup's checkable actions from its menu items, then later refreshes their check
 * marks. The command id stored as each action's data links the two, since SetScalePopupChecks
 * finds the scale items by that data alone.
 */
#include "gui/menus/ScalePopupMenu.h"

#include <QAction>
#include <QString>

#include "base/Windows1252Text.h"
#include "presentation/ScaleCommands.h"

namespace corvane {

void AddScalePopupItems(QMenu& menu, std::span<const ScaleMenuItem> items, QObject* receiver,
                        const std::function<void(int commandId)>& choose) {
    for (const ScaleMenuItem& item : items) {
        const ScaleCommand* command = FindScaleCommand(item.commandId);
        if (command == nullptr) continue;
        if (item.newColumn) menu.addSeparator();
        QAction* action = menu.addAction(QString::fromStdString(ToUtf8FromWindows1252(command->menuText)));
        action->setCheckable(true);
        action->setData(item.commandId);
        // The lambda copies choose and the id, so the caller's function object need not outlive
        // this call; the connection ends when receiver or the action is destroyed.
        QObject::connect(action, &QAction::triggered, receiver,
                         [choose, commandId = item.commandId] { choose(commandId); });
    }
}

void SetScalePopupChecks(QMenu& menu, const std::function<bool(int commandId)>& checked) {
    for (QAction* action : menu.actions()) {
        // Separators and actions without data keep their check state; the stored id is what
        // checked is asked about.
        if (!action->isSeparator() && action->data().isValid()) action->setChecked(checked(action->data().toInt()));
    }
}

}  // namespace corvane
