// The application frame on the desktop: a main window whose centre is the
// area of the child windows, with the menu bar of the frame definition and
// a status bar that explains the menu item under the pointer.
//
// Menu items that carry a standard action are performed here and never
// reach the program; every other item is reported through itemChosen.

#ifndef RUD_RUNTIME_QT_FRAME_WINDOW_H_
#define RUD_RUNTIME_QT_FRAME_WINDOW_H_

#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPrinter>

#include <memory>
#include <string>
#include <vector>

namespace rt {

class HelpBrowser;

// The standard actions a menu item may carry.
enum StandardAction {
  kStdNone = 0,
  kStdWindowList = 1,
  kStdTileWindow = 2,
  kStdCascadeWindow = 3,
  kStdArrangeIcons = 4,
  kStdHelpIndex = 5,
  kStdHelpOnHelp = 6,
  kStdHelpSearch = 7,
  kStdCut = 10,
  kStdCopy = 11,
  kStdPaste = 12,
  kStdClose = 15,
  kStdPrintSetup = 16,
};

// One menu or item of the menu bar.  An entry with children is a menu; an
// item whose text is "-" is a separator.
struct FrameMenuEntry {
  std::string text;     // with '&' before the mnemonic
  int control = 0;      // negative for menu items
  std::string message;  // shown in the status bar while the pointer is on it
  int action = kStdNone;
  bool disabled = false;
  std::vector<FrameMenuEntry> children;
};

class FrameWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit FrameWindow(QWidget* parent = nullptr);
  ~FrameWindow() override;

  void SetMenus(const std::vector<FrameMenuEntry>& menus);
  QMdiArea* Area() const { return area_; }

  // The action of a menu item by control number, or nullptr.
  QAction* ActionOf(int control) const;

  // Performs a standard action as if its item had been chosen.
  void Perform(int action);

  // Lines the minimised child windows up along the bottom of the area.
  void ArrangeIcons();

  HelpBrowser* Help();

 signals:
  void itemChosen(int control);   // an item without a standard action
  void closeRequested();          // close box, system menu or StdClose

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddEntries(QMenu* menu, const std::vector<FrameMenuEntry>& entries);
  void FillWindowList(QMenu* menu);
  void ApplyToFocus(const char* slot);
  void PageSetup();

  QMdiArea* area_ = nullptr;
  std::vector<std::pair<int, QAction*>> actions_;
  QPointer<HelpBrowser> help_;
  std::unique_ptr<QPrinter> printer_;
  bool closing_ = false;

  friend class QtPresenter;
};

}  // namespace rt

#endif  // RUD_RUNTIME_QT_FRAME_WINDOW_H_
