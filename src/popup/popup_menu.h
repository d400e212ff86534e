// PopupMenu: a list of menu items shown as the runtime's context menu, or as
// a toolbox window with one button per item.
//
//   kit::PopupMenu menu;
//   menu.Setup();
//   menu.AddMimicItem("&Insert", "!&Insert", insertButton);  // named "Insert"
//   menu.AppendText("-");
//   menu.LoadMenuText("Sort{By &Name|By &Date}", menu.ItemCount(false) + 1);
//   std::string chosen = menu.Show();   // "" when the user chose nothing
//
// Items are addressed by name; every name is unique (MakeItemName).  A mimic
// item is brought in step with its control each time the menu or the
// toolbox is built, without changing the stored item.  A chosen item's
// event is posted to the thread that set the menu up, also when it was
// chosen on the toolbox, whose window runs on a thread of its own.
//
// Threads: the owning thread and the toolbox thread share the item list
// under one lock, held only while items are read or changed, never while a
// menu waits for the user.  Only the toolbox thread runs the toolbox loop;
// a Show of any other thread always shows the popup menu.
//
// Bad input never throws: a name that no item bears changes nothing, an
// item beyond the 255 a menu holds is refused, a menu text with a "}" that
// closes nothing is read as far as it makes sense; a refusal answers a
// Severity other than SevBenign, or an empty name, and LastFault says why.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kit/severity.h"
#include "popup/menu_translator.h"
#include "popup/popup_item.h"

namespace kit {

class SettingsStore;

class PopupMenu {
 public:
  static constexpr int kMaxItems = 255;
  static constexpr std::size_t kMaxMenuText = 9999;
  static constexpr std::size_t kMaxSelection = 1023;

  PopupMenu();
  ~PopupMenu();  // shuts down
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Setup on the owning thread: chosen events go to it.  A second Setup
  // starts over with no items.
  void Setup();
  // Closes the toolbox (waiting for its thread to let go of the menu) and
  // disposes of the items.
  void Shutdown();

  // Adding items; each answers the item's name, "" when it was refused.
  // depth 0 takes the depth of the item the new one follows.
  std::string AddItem(std::string_view text, std::string_view name, std::string_view afterName,
                      int depth);
  // The same after the item at a 1-based position (0 appends).
  std::string AddItem(std::string_view text, std::string_view name, int afterPosition, int depth);
  std::string AppendItem(std::string_view text, std::string_view name);
  // Named after its text ("-" gives "Separator", "Separator1", ...).
  std::string AppendText(std::string_view text);
  // An item (the one named label, else a new one) that posts event to
  // control when chosen, and shows on the toolbox.
  std::string AddEventItem(std::string_view label, int event, int control);
  // An item that presses control when chosen; a text of "!&Print" shows the
  // control's own text when it has one.
  std::string AddMimicItem(std::string_view label, std::string_view text, int control);
  // The general form under the others: text may carry the marks "~" (disabled),
  // "+" and "-" (check items); the item goes after the one at position.
  std::string InsertItem(std::string_view text, std::string_view name, int position, int depth);

  // Items from menu text ("A|B{C|D}|-|~E"): position 0 replaces every item;
  // otherwise the items go after item position - 1, one level as deep.
  Severity LoadMenuText(std::string_view menuText, int position);
  // The items follow afterName; when no item bears it, they are appended.
  Severity InsertMenuText(std::string_view menuText, std::string_view afterName);
  // text becomes the header of a submenu of submenuText.
  Severity InsertSubmenu(std::string_view text, std::string_view submenuText,
                         std::string_view afterName);

  void RemoveItem(std::string_view name);
  void EnableItem(std::string_view name, bool enabled);  // not on separators
  void SetItemIcon(std::string_view name, std::string_view icon);
  void ShowOnToolbox(std::string_view name, bool flag);

  // 1-based position of the item named name, 0 none.
  int LocateItem(std::string_view name);
  // false: every item, separators included.  true: the items that are no
  // separators and lie no deeper than the one before them.
  uint16_t ItemCount(bool selectableOnly);
  // A copy of the item at a 1-based position, with nothing synchronised;
  // a cleared item when there is none.
  PopupItem ItemAt(int position);
  // A name not borne by any item, made from the letters, digits and "_" of
  // base.
  std::string MakeItemName(std::string_view base);

  // The runtime's menu text of the items, mimic items in step with their
  // controls; at most kMaxMenuText characters.
  std::string BuildMenuText();
  // Name of the n-th choosable entry as the runtime numbers a menu's
  // entries (separators and submenu headers are no entries); on the toolbox
  // thread, of the n-th toolbox button.  "" when there is none.
  std::string NameOfChoice(int n);

  // Shows the menu at x, y of the target window (0: where the runtime puts
  // it), posts the chosen item's event and answers its name, "" when
  // nothing was chosen.  On the toolbox thread it waits for a button press.
  std::string Show(int x = 0, int y = 0);
  std::string LastChoice();
  int32_t LastNumberSelection();

  // Opens the toolbox, owned by the calling thread's target window, on a
  // thread of its own; it stays open until the user closes it.  Opening it
  // again while it is open does nothing.
  Severity OpenToolbox(std::string_view title);
  // Brings the toolbox's buttons in step with the items and the mimicked
  // controls; the toolbox does so on every EventTimer.  Toolbox thread.
  void RefreshToolbox();
  bool InToolbox();
  int ToolboxWindow();   // THISWINDOW: 0 while closed
  int ParentWindow();    // PARENTWINDOW
  int32_t OwningThread();  // MYTHREAD
  // Hundredths of a second between the toolbox's refreshes; 0 leaves
  // refreshing to events posted to it.  Takes effect on the next opening.
  void SetToolboxTimer(int hundredths);

  void SetClearKeyCode(bool clear);
  void SetTranslator(MenuTranslator* translator);
  void SetIniManager(SettingsStore* settings);

  // Why the last refused call was refused; "" after a call that was not.
  std::string LastFault();

 private:
  using Lock = std::unique_lock<std::recursive_mutex>;

  bool OnToolboxThread() const;
  std::vector<PopupItem> SyncedItems(bool toolbox) const;
  void SyncItemWithControl(PopupItem& item, int window) const;
  std::string MenuTextOf(const std::vector<PopupItem>& items) const;
  std::string Segment(const PopupItem& item, bool anyIcon) const;
  std::vector<int> Entries(const std::vector<PopupItem>& items, bool toolbox) const;
  std::string InsertAt(std::string_view text, std::string_view name, std::size_t index,
                       int depth);
  Severity LoadAt(std::string_view menuText, std::size_t index, int depth);
  PopupItem* Current();
  Severity Fault(std::string why);

  std::string ShowChoice(int x, int y, int* choice);
  int PickChoice(const std::string& menuText, int x, int y, bool toolbox);
  int ToolboxChoice();
  void RunToolbox(std::string title);
  void LayOutButtons();

  bool CLEARKEYCODE = true;  // clear the key code before posting the chosen item's event
  std::string LASTSELECTION;  // name of the item chosen last
  int32_t LASTNUMBERSELECTION = 0;  // its number
  std::unique_ptr<std::vector<PopupItem>> POPUPITEMS;  // the menu's items, in menu order
  MenuTranslator* TRANSLATOR = nullptr;  // optional translator of item texts; none here
  SettingsStore* INIMGR = nullptr;  // not used by the menu itself
  bool INTOOLBOX = false;  // the menu is showing as the toolbox
  int32_t MYTHREAD = 0;  // the thread that set the menu up; choices are posted to it
  int PARENTWINDOW = 0;  // the window whose controls the items mimic; owns the toolbox
  int THISWINDOW = 0;  // the toolbox's own window, 0 when closed

  mutable std::recursive_mutex mu_;
  std::condition_variable_any toolboxEnded_;
  int current_ = 0;             // position LocateItem found, 0 none
  int toolboxThread_ = 0;       // the thread running the toolbox, 0 none
  bool toolboxRunning_ = false; // from OpenToolbox until the thread lets go
  bool closing_ = false;        // Shutdown wants the toolbox gone
  int toolboxTimer_ = 50;
  std::vector<std::string> buttons_;  // toolbox button k: item buttons_[k - 1]
  std::string fault_;
};

}  // namespace kit
