/*
 * Turns parsed menu items into a tree of Qt menus and maps actions back to the numbers they
 * report. Building recurses through the items and stores each leaf's number in its action's data.
 * The two lookups read that same data, so they must agree with the builder on where the number
 * lives.
 */
#include "runtime/qt/popup_menu.h"

#include <QFileInfo>

namespace rt {

static void AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    const QString text = QString::fromStdString(item.text);
    if (!item.children.empty()) {
      QMenu* sub = menu->addMenu(text);
      sub->setEnabled(!item.disabled);
      AddItems(sub, item.children);
      continue;
    }
    QAction* action = menu->addAction(text);
    action->setData(item.number);
    action->setEnabled(!item.disabled);
    if (item.check != MenuCheck::None) {
      action->setCheckable(true);
      action->setChecked(item.check == MenuCheck::Checked);
    }
    // Only icon files that exist are shown; a resource name of another
    // desktop means nothing here.
    if (!item.icon.empty()) {
      const QString path = QString::fromStdString(item.icon);
      if (QFileInfo::exists(path)) action->setIcon(QIcon(path));
    }
  }
}

QMenu* NewPopupMenu(const MenuText& menu, QWidget* parent) {
  auto* qmenu = new QMenu(parent);
  AddItems(qmenu, menu.items);
  return qmenu;
}

int PopupNumberOf(const QAction* action) {
  if (action == nullptr || action->menu() != nullptr) return 0;
  bool ok = false;
  // A separator never had its data set, so the conversion fails and it counts as 0.
  const int n = action->data().toInt(&ok);
  return ok ? n : 0;
}

QAction* FindPopupAction(QMenu* menu, int number) {
  for (QAction* action : menu->actions()) {
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindPopupAction(sub, number)) return found;
    } else if (PopupNumberOf(action) == number && number != 0) {
      // The test against 0 above keeps separators and unnumbered items from matching.
      return action;
    }
  }
  return nullptr;
}

}  // namespace rt
