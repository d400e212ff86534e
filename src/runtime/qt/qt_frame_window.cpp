#include "runtime/qt/qt_frame_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QWindow>
#include <QStatusBar>

#include <algorithm>

#include "runtime/qt/help_browser.h"

namespace rt {

namespace {
// Marks the actions the Window menu adds for its list of child windows, so
// that the list can be rebuilt each time the menu opens.
constexpr const char* kWindowListProperty = "rudWindowListItem";
}  // namespace

QtFrameWindow::QtFrameWindow(QWidget* parent) : QMainWindow(parent) {
  area_ = new QMdiArea(this);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(area_);
  statusBar()->setSizeGripEnabled(true);
  // A normal status bar widget: QStatusBar hides it while a menu item's
  // message shows and brings it back after.
  status_ = new QLabel(this);
  statusBar()->addWidget(status_, 1);
  statusBar()->show();
}

void QtFrameWindow::SetStatusText(const QString& text) {
  ownStatus_ = text;
  status_->setText(childStatus_.isEmpty() ? ownStatus_ : childStatus_);
}

void QtFrameWindow::SetChildStatusText(const QString& text) {
  childStatus_ = text;
  status_->setText(childStatus_.isEmpty() ? ownStatus_ : childStatus_);
}

QString QtFrameWindow::StatusText() const {
  const QString current = statusBar()->currentMessage();
  return current.isEmpty() ? status_->text() : current;
}

QtFrameWindow::~QtFrameWindow() {
  if (help_) delete help_;
}

namespace {

// Same items in the same places: only texts, messages and enabled states
// may differ.
bool SameShape(const std::vector<MenuState>& a, const std::vector<MenuState>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number || a[i].isMenu != b[i].isMenu ||
        a[i].separator != b[i].separator || a[i].action != b[i].action ||
        !SameShape(a[i].items, b[i].items)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void QtFrameWindow::UpdateInPlace(const std::vector<MenuState>& menus) {
  for (const MenuState& entry : menus) {
    if (QAction* action = entry.number != 0 ? ActionOf(entry.number) : nullptr) {
      action->setText(QString::fromStdString(entry.text));
      action->setStatusTip(QString::fromStdString(entry.msg));
      action->setEnabled(!entry.disabled);
    }
    UpdateInPlace(entry.items);
  }
}

void QtFrameWindow::SetMenus(const std::vector<MenuState>& menus) {
  if (menusSet_ && menus == menus_) return;
  if (menusSet_ && SameShape(menus, menus_)) {
    // Rebuilding would close a menu the user has open.
    UpdateInPlace(menus);
    menus_ = menus;
    return;
  }
  menusSet_ = true;
  menus_ = menus;
  const QList<QMenu*> old = menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  menuBar()->clear();
  for (QMenu* menu : old) menu->deleteLater();
  actions_.clear();
  for (const MenuState& entry : menus) {
    if (!entry.isMenu && entry.items.empty()) {
      // An item right on the menu bar.
      SetUpItem(menuBar()->addAction(QString::fromStdString(entry.text)), entry);
      continue;
    }
    QMenu* menu = menuBar()->addMenu(QString::fromStdString(entry.text));
    menu->menuAction()->setStatusTip(QString::fromStdString(entry.msg));
    ExplainHovered(menu);
    menu->setEnabled(!entry.disabled);
    if (entry.number != 0) actions_.emplace_back(entry.number, menu->menuAction());
    AddEntries(menu, entry.items);
    if (entry.action == StdWindowList) {
      connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
    }
  }
}

void QtFrameWindow::AddEntries(QMenu* menu, const std::vector<MenuState>& entries) {
  for (const MenuState& entry : entries) {
    if (entry.separator || entry.text == "-") {
      menu->addSeparator();
      continue;
    }
    if (entry.isMenu || !entry.items.empty()) {
      QMenu* sub = menu->addMenu(QString::fromStdString(entry.text));
      sub->menuAction()->setStatusTip(QString::fromStdString(entry.msg));
      ExplainHovered(sub);
      if (entry.number != 0) actions_.emplace_back(entry.number, sub->menuAction());
      AddEntries(sub, entry.items);
      sub->setEnabled(!entry.disabled);
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(entry.text));
    ShowStandardKey(action, entry.action);
    SetUpItem(action, entry);
  }
}

void QtFrameWindow::SetUpItem(QAction* action, const MenuState& entry) {
  action->setStatusTip(QString::fromStdString(entry.msg));
  action->setEnabled(!entry.disabled);
  if (entry.number != 0) actions_.emplace_back(entry.number, action);
  const int standard = entry.action;
  const int control = entry.number;
  connect(action, &QAction::triggered, this, [this, standard, control] {
    if (standard != 0) {
      Perform(standard);
    } else {
      emit itemChosen(control);
    }
  });
}

void QtFrameWindow::ExplainHovered(QMenu* menu) {
  // The item under the pointer explains itself; Qt's own status tips reach
  // the status bar only for some ways of hovering, so this is said plainly.
  connect(menu, &QMenu::hovered, this,
          [this](QAction* action) { statusBar()->showMessage(action->statusTip()); });
  connect(menu, &QMenu::aboutToHide, this, [this] { statusBar()->clearMessage(); });
}

// A standard item shows the key that does the same.  F1 is the item's own
// shortcut, anywhere in the program; the clipboard's keys belong to the
// entry that has the focus, so their items take them only while their menu
// is open.
void QtFrameWindow::ShowStandardKey(QAction* action, int standard) {
  QKeySequence::StandardKey key;
  switch (standard) {
    case StdHelpIndex:
      action->setShortcut(QKeySequence(QKeySequence::HelpContents));
      action->setShortcutContext(Qt::ApplicationShortcut);
      return;
    case StdCut: key = QKeySequence::Cut; break;
    case StdCopy: key = QKeySequence::Copy; break;
    case StdPaste: key = QKeySequence::Paste; break;
    default: return;
  }
  action->setShortcut(QKeySequence(key));
  action->setShortcutContext(Qt::WidgetShortcut);
}

QAction* QtFrameWindow::ActionOf(int control) const {
  for (const auto& [number, action] : actions_) {
    if (number == control) return action;
  }
  return nullptr;
}

void QtFrameWindow::Perform(int action) {
  switch (action) {
    case StdTileWindow: Tile(); break;
    case StdCascadeWindow: area_->cascadeSubWindows(); break;
    case StdArrangeIcons: ArrangeIcons(); break;
    case StdHelpIndex: Help()->ShowContents(); break;
    case StdHelpOnHelp: Help()->ShowHowToUse(); break;
    case StdHelpSearch: Help()->ShowSearch(); break;
    case StdCut: ApplyToFocus("cut"); break;
    case StdCopy: ApplyToFocus("copy"); break;
    case StdPaste: ApplyToFocus("paste"); break;
    case StdClose: emit closeRequested(); break;
    case StdPrintSetup: PageSetup(); break;
    default: break;
  }
}

// Tile shows every open window whole: side by side, else one above the
// other, growing the frame within the screen where that makes room.  The
// windows keep their sizes (a list is as large as its columns), so where
// neither way fits the frame says why instead of cutting windows off.
void QtFrameWindow::Tile() {
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::CreationOrder)) {
    if (sub->isVisible() && !sub->isMinimized()) windows.push_back(sub);
  }
  if (windows.empty()) return;
  for (QMdiSubWindow* sub : windows) {
    if (sub->isMaximized()) sub->showNormal();
  }
  QSize row, column;  // what side by side and one above the other take
  for (QMdiSubWindow* sub : windows) {
    const QSize s = sub->size();
    row = QSize(row.width() + s.width(), std::max(row.height(), s.height()));
    column = QSize(std::max(column.width(), s.width()), column.height() + s.height());
  }
  const auto fits = [](QSize need, QSize room) { return need.width() <= room.width() && need.height() <= room.height(); };
  QSize room = area_->maximumViewportSize();
  bool sideBySide = fits(row, room);
  bool stacked = !sideBySide && fits(column, room);
  if (!sideBySide && !stacked) {
    // The frame grows for the way that needs less of the screen.
    const bool wide = row.width() * row.height() <= column.width() * column.height();
    room = MakeRoomFor(QRect(QPoint(0, 0), wide ? row : column));
    sideBySide = fits(row, room);
    stacked = !sideBySide && fits(column, room);
  }
  if (!sideBySide && !stacked) {
    SetStatusText(QString("Tile: the %1 open windows fit neither side by side nor one above the other "
                          "in this screen; close some or use Cascade")
                      .arg(windows.size()));
    return;
  }
  QPoint at(0, 0);
  for (QMdiSubWindow* sub : windows) {
    sub->move(at);
    if (sideBySide) at.rx() += sub->width();
    else at.ry() += sub->height();
  }
}

void QtFrameWindow::ArrangeIcons() {
  const QRect room = area_->viewport()->rect();
  int x = 0;
  int bottom = room.bottom() + 1;
  int rowHeight = 0;
  for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized()) continue;
    const QSize size = sub->size();
    if (x > 0 && x + size.width() > room.width()) {
      x = 0;
      bottom -= rowHeight;
      rowHeight = 0;
    }
    sub->move(x, bottom - size.height());
    x += size.width();
    rowHeight = std::max(rowHeight, size.height());
  }
}

QSize QtFrameWindow::MakeRoomFor(const QRect& window) {
  // The area without the scroll bars it shows while the window sticks out.
  const QSize area = area_->maximumViewportSize();
  if (isMaximized() || isMinimized() || isFullScreen() || screen() == nullptr) return area;
  // Not before the window manager has placed the frame: a resize sent
  // while it maps the frame can carry a position it has not settled yet.
  if (windowHandle() == nullptr || !windowHandle()->isExposed()) return area;
  const QSize more(std::max(0, window.right() + 1 - area.width()), std::max(0, window.bottom() + 1 - area.height()));
  if (more.width() == 0 && more.height() == 0) return area;
  const QRect room = screen()->availableGeometry();
  const QSize decoration = frameGeometry().size() - size();
  const QSize wanted = (size() + more).boundedTo(room.size() - decoration);
  if (wanted == size()) return area;
  // Grown right and down, then moved back as far as the screen needs.
  const QRect outer(frameGeometry().topLeft(), wanted + decoration);
  QPoint to = outer.topLeft();
  if (outer.right() > room.right()) to.rx() -= outer.right() - room.right();
  if (outer.bottom() > room.bottom()) to.ry() -= outer.bottom() - room.bottom();
  to = QPoint(std::max(to.x(), room.left()), std::max(to.y(), room.top()));
  const QSize before = size();
  resize(wanted);
  if (to != frameGeometry().topLeft()) move(to);
  return area + (wanted - before);
}

HelpBrowser* QtFrameWindow::Help() {
  if (!help_) help_ = new HelpBrowser(HelpFolder(), nullptr);
  return help_;
}

void QtFrameWindow::FillWindowList(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->property(kWindowListProperty).toBool()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  }
  const QList<QMdiSubWindow*> windows = area_->subWindowList(QMdiArea::CreationOrder);
  if (windows.isEmpty()) return;
  QAction* separator = menu->addSeparator();
  separator->setProperty(kWindowListProperty, true);
  int n = 0;
  for (QMdiSubWindow* sub : windows) {
    ++n;
    const QString title = sub->windowTitle();
    QAction* item = menu->addAction(n < 10 ? QString("&%1 %2").arg(n).arg(title)
                                           : QString("%1 %2").arg(n).arg(title));
    item->setProperty(kWindowListProperty, true);
    item->setCheckable(true);
    item->setChecked(sub == area_->activeSubWindow());
    item->setStatusTip(tr("Bring this window to the front"));
    QPointer<QMdiSubWindow> target(sub);
    connect(item, &QAction::triggered, this, [this, target] {
      if (!target) return;
      if (target->isMinimized()) target->showNormal();
      area_->setActiveSubWindow(target);
    });
  }
}

void QtFrameWindow::ApplyToFocus(const char* slot) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return;
  // Text widgets (line and text edits) offer the clipboard as slots;
  // anything else has nothing to cut, copy or paste.
  const QByteArray signature = QByteArray(slot) + "()";
  if (focus->metaObject()->indexOfMethod(signature.constData()) < 0) return;
  QMetaObject::invokeMethod(focus, slot);
}

void QtFrameWindow::PageSetup() {
  // One printer for the run, so the page chosen stays chosen.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
  QPageSetupDialog dialog(printer_.get(), this);
  dialog.exec();
}

void QtFrameWindow::closeEvent(QCloseEvent* event) {
  // The program decides whether the frame closes: the request goes to its
  // thread, which closes the frame through the presenter.
  if (closing_) {
    event->accept();
    return;
  }
  event->ignore();
  emit closeRequested();
}

}  // namespace rt
