// The application frame on the desktop: a main window whose centre is the
// area of the child windows, with the menu bar of the frame definition and
// a status bar that explains the menu item under the pointer.
//
// Menu items that carry a standard action are performed here and never
// reach the program; every other item is reported through itemChosen.

#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QLabel>
#include <QPrinter>

#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/presenter.h"

namespace rt {

class HelpBrowser;

class QtFrameWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit QtFrameWindow(QWidget* parent = nullptr);
  ~QtFrameWindow() override;

  void SetMenus(const std::vector<MenuState>& menus);
  QMdiArea* Area() const { return area_; }

  // The action of a menu item by control number, or nullptr.
  QAction* ActionOf(int control) const;

  // Performs a standard action as if its item had been chosen.
  void Perform(int action);

  // The text of the status bar while no menu item explains itself.
  void SetStatusText(const QString& text);
  // The active child window's own status text, shown instead while it is
  // not empty ("Browsing Records" while the list has the focus).
  void SetChildStatusText(const QString& text);
  QString StatusText() const;

  // Lines the minimised child windows up along the bottom of the area.
  void ArrangeIcons();

  // Grows the frame, as far as its screen allows, until the area shows
  // `window` (a child's place in the area) whole.  A maximised or
  // minimised frame keeps its size.  The area's size to expect once the
  // window manager has followed (it may follow after this returns).
  QSize MakeRoomFor(const QRect& window);

  HelpBrowser* Help();

 signals:
  void itemChosen(int control);   // an item without a standard action
  void closeRequested();          // close box, system menu or StdClose

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddEntries(QMenu* menu, const std::vector<MenuState>& entries);
  // An item's tip, state and number, and what choosing it does: its
  // standard action, else itemChosen with its number.
  void SetUpItem(QAction* action, const MenuState& entry);
  void FillWindowList(QMenu* menu);
  void ExplainHovered(QMenu* menu);
  void ShowStandardKey(QAction* action, int standard);
  void Tile();
  void UpdateInPlace(const std::vector<MenuState>& menus);
  void ApplyToFocus(const char* slot);
  void PageSetup();

  QMdiArea* area_ = nullptr;
  QLabel* status_ = nullptr;
  QString ownStatus_;
  QString childStatus_;
  std::vector<std::pair<int, QAction*>> actions_;
  std::vector<MenuState> menus_;
  bool menusSet_ = false;
  QPointer<HelpBrowser> help_;
  std::unique_ptr<QPrinter> printer_;
  bool closing_ = false;

  friend class QtWindow;
};

}  // namespace rt
