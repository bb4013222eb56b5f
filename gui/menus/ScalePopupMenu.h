#pragma once

#include <functional>
#include <span>

#include <QMenu>
#include <QObject>

#include "presentation/ScaleMenus.h"

namespace corvane {

// Appends a scale popup's items to menu, in order: each a checkable action
// with its scale command's text and the command id as its data, which calls
// choose(commandId) when triggered (for as long as receiver lives). A menu
// here has no column break: a separator marks where the second column
// starts. An item whose id names no scale command is left out.
void AddScalePopupItems(QMenu& menu, std::span<const ScaleMenuItem> items, QObject* receiver,
                        const std::function<void(int commandId)>& choose);

// Sets the check mark of every scale item of menu (an action with a command
// id as its data) to checked(commandId); other items keep theirs.
void SetScalePopupChecks(QMenu& menu, const std::function<bool(int commandId)>& checked);

}  // namespace corvane
