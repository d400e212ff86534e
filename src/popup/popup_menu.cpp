/*
 * Builds, edits and shows a popup menu held as a flat, ordered vector of items, where DEPTH alone
 * expresses the submenu nesting. Callers run Setup first, then add items singly or from menu text;
 * the item last found or inserted is remembered in current_, a 1-based cursor that the editing
 * methods share. To show the menu, the items are copied, mimic items are filled in from their
 * controls, and the copy becomes menu text plus a table that turns the chosen number back into an
 * item, whose event is posted to the owning thread. A toolbox on another thread may use the same
 * items, so state is guarded by mu_, which methods take again while already holding it.
 */
#include "popup/popup_menu.h"

#include <algorithm>
#include <cstdlib>

#include "popup/popup_text.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/format/menu_text.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/windows.h"

namespace kit {

namespace {

// The menu-item attribute the runtime reads the drawing style from.
constexpr int kMenuStyleAttribute = 31290;

// The empty check comes first because front() on an empty string is undefined.
bool StartsWith(const std::string& s, char c) { return !s.empty() && s.front() == c; }

}  // namespace

PopupMenu::PopupMenu() = default;

PopupMenu::~PopupMenu() { Shutdown(); }

// Can be called again to start over with an empty menu. Shutdown runs before the lock is taken
// here because its wait gives up only one level of mu_; called with mu_ already held, it would
// keep the toolbox thread locked out. The calling thread becomes MYTHREAD, the one chosen events
// are posted to, and CLEARKEYCODE returns to true, so SetClearKeyCode(false) belongs after Setup.
// The translator and the settings store are kept.
void PopupMenu::Setup() {
  Shutdown();
  Lock lock(mu_);
  POPUPITEMS = std::make_unique<std::vector<PopupItem>>();
  CLEARKEYCODE = true;
  MYTHREAD = rt::Thread();
  LASTNUMBERSELECTION = 0;
  LASTSELECTION.clear();
  current_ = 0;
  fault_.clear();
}

// Drops the items, but not before a toolbox running on another thread has ended, since that thread
// still uses them. With no toolbox running, a repeated call does nothing further.
void PopupMenu::Shutdown() {
  Lock lock(mu_);
  if (toolboxRunning_ && toolboxThread_ != 0 && toolboxThread_ == rt::Thread()) {
    // The toolbox's own thread cannot wait for itself to let go: it only
    // closes the window, and the items live until the owner shuts down.
    if (THISWINDOW != 0) rt::Close(THISWINDOW);
    return;
  }
  if (toolboxRunning_) {
    closing_ = true;
    if (THISWINDOW != 0) rt::Close(THISWINDOW);
    // Waiting releases mu_, which lets the toolbox thread take it to finish its own work. The
    // condition is tested again on each wakeup, so a stray one does not end the wait early.
    toolboxEnded_.wait(lock, [this] { return !toolboxRunning_; });
    closing_ = false;
  }
  POPUPITEMS.reset();
  current_ = 0;
}

// ---- Adding and finding items ------------------------------------------

std::string PopupMenu::AddItem(std::string_view text, std::string_view name,
                               std::string_view afterName, int depth) {
  // Held across both calls so that no other thread can shift the positions between finding
  // afterName and inserting behind it. An unknown name gives position 0, which InsertItem takes as
  // the end.
  Lock lock(mu_);
  return InsertItem(text, name, LocateItem(afterName), depth);
}

std::string PopupMenu::AddItem(std::string_view text, std::string_view name, int afterPosition,
                               int depth) {
  return InsertItem(text, name, afterPosition, depth);
}

std::string PopupMenu::AppendItem(std::string_view text, std::string_view name) {
  // Straight to the end: an item named "" must not become the one to follow.
  return InsertItem(text, name, 0, 0);
}

std::string PopupMenu::AppendText(std::string_view text) {
  Lock lock(mu_);
  return AppendItem(text, MakeItemName(text));
}

std::string PopupMenu::AddEventItem(std::string_view label, int event, int control) {
  Lock lock(mu_);
  std::string name(label);
  if (LocateItem(label) == 0) {
    name = AppendText(label);
    // InsertAt clears fault_ when it succeeds, so text left here means that this very insertion
    // was refused.
    if (!fault_.empty()) return {};  // refused; current_ stays 0
  }
  PopupItem* item = Current();
  item->MIMICMODE = MimicNone;
  item->CONTROLID = control;
  item->EVENT = event;
  item->ONTOOLBOX = true;
  return name;
}

// AddEventItem first makes or finds the item as a plain one; the mimic settings then go on top
// through the cursor it left behind. A refused insertion leaves the cursor at 0, so Current()
// answers null.
std::string PopupMenu::AddMimicItem(std::string_view label, std::string_view text, int control) {
  Lock lock(mu_);
  std::string name = AddEventItem(label, rt::EventAccepted, control);
  PopupItem* item = Current();
  if (item == nullptr) return {};
  // Written straight to TEXT, so leading marks such as "~" are not parsed as InsertAt would do,
  // and a leading "!" stays for SyncItemWithControl to act on.
  item->TEXT = Cut(text, PopupItem::kMaxText);
  item->MIMICMODE = MimicControl;
  item->ONTOOLBOX = true;
  return name;
}

std::string PopupMenu::InsertItem(std::string_view text, std::string_view name, int position,
                                  int depth) {
  Lock lock(mu_);
  if (!POPUPITEMS) {
    Fault("the menu is not set up");
    return {};
  }
  const int count = static_cast<int>(POPUPITEMS->size());
  // The position is the 1-based item to follow, which is also the 0-based index of the new one:
  // following item 2 means index 2. In a menu of 5, positions 0 and 9 both become 5, the end.
  if (position <= 0 || position > count) position = count;
  // Without a depth of its own the item joins the level of the one it follows; in an empty menu it
  // starts at level 1.
  if (depth <= 0) depth = position >= 1 ? (*POPUPITEMS)[position - 1].DEPTH : 1;
  return InsertAt(text, name, static_cast<std::size_t>(position), depth);
}

// Does the actual insertion for InsertItem and LoadAt, both of which run with mu_ held; it takes
// no lock itself. The name is made unique here, so the name returned may differ from the one asked
// for.
std::string PopupMenu::InsertAt(std::string_view text, std::string_view name, std::size_t index,
                                int depth) {
  if (!POPUPITEMS) {
    Fault("the menu is not set up");
    return {};
  }
  if (POPUPITEMS->size() >= static_cast<std::size_t>(kMaxItems)) {
    Fault("the menu already holds " + std::to_string(kMaxItems) + " items; \"" +
          std::string(text) + "\" was not added");
    return {};
  }
  PopupItem item;
  item.NAME = MakeItemName(name);
  std::string t = TrimRight(text);
  // Leading marks become item state and leave the text: "~+Save" gives a disabled, checked item
  // "Save". A lone "-" is exempt because it is the separator itself, not an unchecked mark.
  if (t != "-") {
    std::size_t marks = 0;
    for (; marks < t.size(); ++marks) {
      if (t[marks] == '~') item.DISABLED = ItemDisabled;
      else if (t[marks] == '+') item.CHECK = CheckMarked;
      else if (t[marks] == '-') item.CHECK = CheckUnmarked;
      else break;
    }
    t.erase(0, marks);
  }
  item.TEXT = Cut(t, PopupItem::kMaxText);
  item.DEPTH = std::max(1, depth);
  index = std::min(index, POPUPITEMS->size());
  POPUPITEMS->insert(POPUPITEMS->begin() + static_cast<std::ptrdiff_t>(index), item);
  // The cursor is 1-based, so an item inserted at index 0 is current as 1. AddEventItem relies on
  // this to reach the item it has just added.
  current_ = static_cast<int>(index) + 1;
  fault_.clear();
  return item.NAME;
}

// Keeps only ASCII letters, digits and underscores, so "Save &As..." becomes "SaveAs". If that
// name is in use, numbers from 1 are tried until one is free: "SaveAs1", then "SaveAs2".
// Separators become "Separator", "Separator1" and so on.
std::string PopupMenu::MakeItemName(std::string_view base) {
  Lock lock(mu_);
  std::string trimmed = TrimRight(base);
  std::string stem;
  if (trimmed == "-") {
    stem = "Separator";
  } else {
    for (char c : trimmed) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
        stem += c;
      }
    }
  }
  // Room for the number that makes it unique.
  stem = Cut(stem, PopupItem::kMaxName - 4);
  auto taken = [this](const std::string& n) {
    if (!POPUPITEMS) return false;
    return std::any_of(POPUPITEMS->begin(), POPUPITEMS->end(),
                       [&](const PopupItem& i) { return i.NAME == n; });
  };
  std::string name = stem;
  for (int n = 1; taken(name); ++n) name = stem + std::to_string(n);
  return name;
}

// Moves the shared cursor as well as answering the position: a miss sets current_ to 0, so that a
// later Current() cannot reach the previously found item. The comparison is exact, including case.
int PopupMenu::LocateItem(std::string_view name) {
  Lock lock(mu_);
  current_ = 0;
  if (!POPUPITEMS) return 0;
  for (std::size_t i = 0; i < POPUPITEMS->size(); ++i) {
    if ((*POPUPITEMS)[i].NAME == name) {
      current_ = static_cast<int>(i) + 1;
      break;
    }
  }
  return current_;
}

// The pointer leads into the vector, so it must not be used after an insertion, a removal or a
// reload, nor once mu_ is released.
PopupItem* PopupMenu::Current() {
  if (!POPUPITEMS || current_ < 1 || current_ > static_cast<int>(POPUPITEMS->size())) {
    return nullptr;
  }
  return &(*POPUPITEMS)[current_ - 1];
}

void PopupMenu::RemoveItem(std::string_view name) {
  Lock lock(mu_);
  if (LocateItem(name) == 0) return;
  POPUPITEMS->erase(POPUPITEMS->begin() + (current_ - 1));
  // After the erase the old position would denote the following item. Only the named entry is
  // removed; items of its submenu stay, with their DEPTH unchanged.
  current_ = 0;
}

void PopupMenu::EnableItem(std::string_view name, bool enabled) {
  Lock lock(mu_);
  if (LocateItem(name) == 0) return;
  PopupItem* item = Current();
  // Either value settles the state, so a mimic item no longer follows its control's disabled
  // property after this call.
  if (!item->IsSeparator()) item->DISABLED = enabled ? ItemEnabled : ItemDisabled;
}

void PopupMenu::SetItemIcon(std::string_view name, std::string_view icon) {
  Lock lock(mu_);
  if (LocateItem(name) == 0) return;
  // On a mimic item a blank icon means that the control's icon is used again when the menu is
  // built.
  Current()->ICON = Cut(icon, PopupItem::kMaxIcon);
}

void PopupMenu::ShowOnToolbox(std::string_view name, bool flag) {
  Lock lock(mu_);
  if (LocateItem(name) == 0) return;
  Current()->ONTOOLBOX = flag;
}

uint16_t PopupMenu::ItemCount(bool selectableOnly) {
  Lock lock(mu_);
  if (!POPUPITEMS) return 0;
  if (!selectableOnly) return static_cast<uint16_t>(POPUPITEMS->size());
  uint16_t count = 0;
  int previous = 1;
  for (const PopupItem& item : *POPUPITEMS) {
    if (item.IsSeparator()) continue;
    // A submenu header is counted although it cannot be chosen, and the first item below it is
    // left out in exchange, which keeps the total right. For A, B{C, D} the depths 1, 1, 2, 2
    // count A, B and D: 3, as many as the choosable A, C and D.
    if (item.DEPTH <= previous) ++count;
    previous = item.DEPTH;
  }
  return count;
}

// Answers a copy, which stays valid when the menu changes. A position outside 1 to the item count
// gives a default item.
PopupItem PopupMenu::ItemAt(int position) {
  Lock lock(mu_);
  if (!POPUPITEMS || position < 1 || position > static_cast<int>(POPUPITEMS->size())) return {};
  return (*POPUPITEMS)[position - 1];
}

// ---- Menu text ------------------------------------------------------------

Severity PopupMenu::LoadMenuText(std::string_view menuText, int position) {
  Lock lock(mu_);
  if (!POPUPITEMS) return Fault("the menu is not set up");
  // Zero or less replaces the whole menu; otherwise position is where the first new item will
  // stand.
  if (position <= 0) {
    POPUPITEMS->clear();
    current_ = 0;
    return LoadAt(menuText, 0, 1);
  }
  const std::size_t after = static_cast<std::size_t>(position - 1);
  // Position 1 has no item before it, and a position too far on is brought back to the end; both
  // load at the top level. Elsewhere the text continues at the level of the item before it.
  if (after == 0 || after > POPUPITEMS->size()) {
    return LoadAt(menuText, std::min(after, POPUPITEMS->size()), 1);
  }
  return LoadAt(menuText, after, (*POPUPITEMS)[after - 1].DEPTH);
}

Severity PopupMenu::InsertMenuText(std::string_view menuText, std::string_view afterName) {
  Lock lock(mu_);
  if (!POPUPITEMS) return Fault("the menu is not set up");
  int at = LocateItem(afterName);
  if (at == 0) return LoadAt(menuText, POPUPITEMS->size(), 1);
  // One past the found item, because LoadMenuText expects the place of the new text rather than
  // the item to follow.
  return LoadMenuText(menuText, at + 1);
}

// "File" with "Open|Close" is loaded as "File{Open|Close}", so the header and its items go through
// the same parser as other menu text.
Severity PopupMenu::InsertSubmenu(std::string_view text, std::string_view submenuText,
                                  std::string_view afterName) {
  return InsertMenuText(TrimRight(text) + "{" + TrimRight(submenuText) + "}", afterName);
}

// Collects characters until "|", "{" or "}" and inserts what was collected at the current depth
// before changing it. In "A{B|C}|D", A goes in at level 1, B and C at 2, and D at 1 again; the
// blank stretch between "}" and "|" adds nothing.
Severity PopupMenu::LoadAt(std::string_view menuText, std::size_t index, int depth) {
  // The runtime shows no deeper submenus than this, so nor do we keep any.
  constexpr int kDeepest = rt::kMaxMenuDepth + 1;
  std::string pending;
  std::string problem;
  auto flush = [&] {
    if (!Blank(pending)) {
      if (InsertAt(pending, pending, index, depth).empty()) {
        if (problem.empty()) problem = fault_;
      } else {
        ++index;
      }
    }
    pending.clear();
  };
  for (std::size_t i = 0; i < menuText.size(); ++i) {
    const char c = menuText[i];
    if (c == '|') {
      flush();
    } else if (c == '{') {
      flush();
      if (depth < kDeepest) {
        ++depth;
      } else if (problem.empty()) {
        problem = "submenus nested deeper than " + std::to_string(rt::kMaxMenuDepth) +
                  " levels at character " + std::to_string(i + 1) + " of the menu text";
      }
    } else if (c == '}') {
      flush();
      if (depth > 1) {
        --depth;
      } else if (problem.empty()) {
        problem = "\"}\" without a submenu at character " + std::to_string(i + 1) +
                  " of the menu text";
      }
    } else {
      pending += c;
    }
  }
  flush();
  // The first problem is kept in a local because later insertions clear fault_. Parsing goes on
  // after a problem, so items can have been added even when SevProgram is answered.
  if (!problem.empty()) return Fault(problem);
  fault_.clear();
  return SevBenign;
}

void PopupMenu::SyncItemWithControl(PopupItem& item, int window) const {
  const std::string text = rt::GetPropOf(window, item.CONTROLID, rt::PropText);
  // The control's text replaces a blank item text or one that starts with "!". If the control has
  // no text, "!Save" falls back to "Save" once the mark is removed below.
  if (!Blank(text) && (StartsWith(item.TEXT, '!') || Blank(item.TEXT))) {
    item.TEXT = Cut(text, PopupItem::kMaxText);
  }
  if (StartsWith(item.TEXT, '!')) item.TEXT.erase(0, 1);
  if (item.DISABLED == ItemUndecided) {
    const std::string disabled = rt::GetPropOf(window, item.CONTROLID, rt::PropDisable);
    item.DISABLED = std::atoi(disabled.c_str()) != 0 ? ItemDisabled : ItemEnabled;
  }
  if (Blank(item.ICON)) {
    item.ICON = Cut(rt::GetPropOf(window, item.CONTROLID, rt::PropIcon), PopupItem::kMaxIcon);
  }
}

// Works on a copy, so the stored items keep their "!" and undecided state and follow their
// controls anew each time a menu is built.
std::vector<PopupItem> PopupMenu::SyncedItems(bool toolbox) const {
  std::vector<PopupItem> items;
  if (!POPUPITEMS) return items;
  items = *POPUPITEMS;
  // The toolbox runs on its own thread: the mimicked controls are those of
  // the window that opened it.
  const int window = toolbox ? PARENTWINDOW : rt::Target();
  for (PopupItem& item : items) {
    if (item.MIMICMODE == MimicControl) SyncItemWithControl(item, window);
  }
  return items;
}

std::string PopupMenu::Segment(const PopupItem& item, bool anyIcon) const {
  std::string s;
  if (item.DISABLED == ItemDisabled) s += '~';
  if (item.CHECK == CheckMarked) s += '+';
  if (item.CHECK == CheckUnmarked) s += '-';
  // Once one item has an icon, items without one also get the bracketed attributes, so they carry
  // the menu style too.
  if (anyIcon && !item.IsSeparator()) {
    s += '[';
    if (!Blank(item.ICON)) {
      s += std::to_string(rt::PropIcon) + "(" + ResourceName(item.ICON) + "),";
    }
    s += std::to_string(kMenuStyleAttribute) + "(" + rt::GetSystemProp(rt::PropMenuStyle) + ")";
    s += ']';
  }
  // Only the text itself is translated; the marks and attributes in front of it are syntax for the
  // runtime.
  s += TRANSLATOR != nullptr ? TRANSLATOR->Translate(item.TEXT) : item.TEXT;
  return s;
}

// Joins the items by comparing each depth with the one before, starting from 1: A, B, C, D, E at
// depths 1, 1, 2, 2, 1 give "|A|B{C|D}E". The result is cut to kMaxMenuText.
std::string PopupMenu::MenuTextOf(const std::vector<PopupItem>& items) const {
  const bool anyIcon =
      std::any_of(items.begin(), items.end(), [](const PopupItem& i) { return !Blank(i.ICON); });
  std::string out;
  int previous = 1;
  for (const PopupItem& item : items) {
    // One mark per change of level, however far it goes.
    out += item.DEPTH == previous ? '|' : item.DEPTH > previous ? '{' : '}';
    previous = item.DEPTH;
    out += Segment(item, anyIcon);
    if (out.size() >= kMaxMenuText) break;
  }
  return Cut(out, kMaxMenuText);
}

std::string PopupMenu::BuildMenuText() {
  Lock lock(mu_);
  return MenuTextOf(SyncedItems(OnToolboxThread()));
}

// Entry n of a menu is items[Entries(...)[n - 1]].  The popup numbering is
// the runtime's: no separators, no submenu headers, and no item whose part
// of the menu text is blank, since the runtime skips those.  The toolbox
// numbers its buttons: every item shown on it.
std::vector<int> PopupMenu::Entries(const std::vector<PopupItem>& items, bool toolbox) const {
  std::vector<int> entries;
  const bool anyIcon =
      std::any_of(items.begin(), items.end(), [](const PopupItem& i) { return !Blank(i.ICON); });
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PopupItem& item = items[i];
    if (toolbox) {
      if (item.ONTOOLBOX) entries.push_back(static_cast<int>(i));
      continue;
    }
    if (item.IsSeparator()) continue;
    // An item followed by a deeper one is a submenu header. With A, B{C, D}, E the entries are the
    // indexes 0, 2, 3, 4, so choice 2 is C.
    if (i + 1 < items.size() && items[i + 1].DEPTH > item.DEPTH) continue;
    if (Blank(Segment(item, anyIcon))) continue;
    entries.push_back(static_cast<int>(i));
  }
  return entries;
}

std::string PopupMenu::NameOfChoice(int n) {
  Lock lock(mu_);
  const bool toolbox = OnToolboxThread();
  std::vector<PopupItem> items = SyncedItems(toolbox);
  std::vector<int> entries = Entries(items, toolbox);
  if (n < 1 || n > static_cast<int>(entries.size())) return {};
  return items[entries[n - 1]].NAME;
}

// ---- Choosing ---------------------------------------------------------------

std::string PopupMenu::Show(int x, int y) {
  int choice = 0;
  return ShowChoice(x, y, &choice);
}

std::string PopupMenu::ShowChoice(int x, int y, int* choice) {
  rt::SetKeyCode(0);
  std::string menuText;
  std::vector<PopupItem> items;
  std::vector<int> entries;
  bool toolbox = false;
  {
    Lock lock(mu_);
    toolbox = OnToolboxThread();
    if (!toolbox) {
      // The entries come from the same copy as the menu text. The number answered by the menu
      // therefore still finds the right item if another thread changes the menu while it is open.
      items = SyncedItems(false);
      entries = Entries(items, false);
      menuText = MenuTextOf(items);
    }
  }
  // The menu waits for the user without the lock, so the other thread can
  // go on using the items.
  *choice = PickChoice(menuText, x, y, toolbox);

  Lock lock(mu_);
  LASTNUMBERSELECTION = *choice;
  if (*choice == 0) {
    LASTSELECTION.clear();
    return {};
  }
  // A toolbox button stands for the item it was laid out for, which may
  // have changed since the toolbox began waiting.
  std::string name;
  if (toolbox) {
    if (*choice <= static_cast<int>(buttons_.size())) name = buttons_[*choice - 1];
  } else if (*choice <= static_cast<int>(entries.size())) {
    name = items[entries[*choice - 1]].NAME;
  }
  LASTSELECTION = Cut(name, kMaxSelection);
  // Looked up again by name because the item may have moved or gone while the menu waited. If it
  // has gone, its name is still returned but no event is posted.
  if (!Blank(LASTSELECTION) && LocateItem(LASTSELECTION) != 0) {
    const PopupItem& item = *Current();
    if (item.EVENT != 0 || item.MIMICMODE == MimicControl) {
      if (CLEARKEYCODE) rt::SetKeyCode(0);
      const int event = item.MIMICMODE == MimicControl ? rt::EventAccepted : item.EVENT;
      // From the toolbox, the owner's window is the one whose controls
      // the items act on, whatever loop its thread runs at the moment.
      rt::Post(event, item.CONTROLID, MYTHREAD, toolbox ? PARENTWINDOW : 0);
    }
  }
  return LASTSELECTION;
}

// For the popup, a coordinate of 0 stands for the runtime's default place, so an actual 0 cannot
// be asked for.
int PopupMenu::PickChoice(const std::string& menuText, int x, int y, bool toolbox) {
  if (toolbox) return ToolboxChoice();
  return rt::Popup(menuText, x == 0 ? rt::kDefault : x, y == 0 ? rt::kDefault : y);
}

std::string PopupMenu::LastChoice() {
  Lock lock(mu_);
  return LASTSELECTION;
}

int32_t PopupMenu::LastNumberSelection() {
  Lock lock(mu_);
  return LASTNUMBERSELECTION;
}

// ---- Settings -----------------------------------------------------------------

int32_t PopupMenu::OwningThread() {
  Lock lock(mu_);
  return MYTHREAD;
}

void PopupMenu::SetClearKeyCode(bool clear) {
  Lock lock(mu_);
  CLEARKEYCODE = clear;
}

// Only the pointer is kept, so the translator must outlive its use here or be replaced with null
// first. It is called with mu_ held.
void PopupMenu::SetTranslator(MenuTranslator* translator) {
  Lock lock(mu_);
  TRANSLATOR = translator;
}

void PopupMenu::SetIniManager(SettingsStore* settings) {
  Lock lock(mu_);
  INIMGR = settings;
}

std::string PopupMenu::LastFault() {
  Lock lock(mu_);
  return fault_;
}

// Answers SevProgram so that a caller can record the reason and return in one statement. The text
// remains until an insertion or load succeeds or Setup runs.
Severity PopupMenu::Fault(std::string why) {
  fault_ = std::move(why);
  return SevProgram;
}

}  // namespace kit
