// POPUP on the desktop: a context menu built from parsed menu text.
// Submenu headers open their children, separators separate, disabled items
// are greyed, check items show their mark; every item that POPUP can
// report carries its number in its action's data.

#pragma once

#include <QAction>
#include <QMenu>

#include "runtime/ui/format/menu_text.h"

namespace rt {

// A new menu owned by parent (which may be null).
QMenu* NewPopupMenu(const MenuText& menu, QWidget* parent);

// The POPUP number an action stands for; 0 for none.
int PopupNumberOf(const QAction* action);

// The action with a POPUP number in menu or its submenus, or nullptr.
QAction* FindPopupAction(QMenu* menu, int number);

}  // namespace rt
