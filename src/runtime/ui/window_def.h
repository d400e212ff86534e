// Window definitions: what a window looks like before it is opened.
//
// A definition is plain data, declared once and opened any number of times
// (each open is an independent window, see windows.h).  Positions and sizes
// are dialog units of the window's font; kDefault leaves a value to the
// runtime.  Controls are listed in tab order.
//
//   WindowDef w = WindowDef::Window("Physical Inventory Listing",
//                                   {kDefault, kDefault, 349, 235});
//   w.mdiChild = true;
//   w.Add(ControlDef::List(1, "?BROWSE:1", {8, 20, 332, 170}, format))
//       .Rows(&displayQueue).Msg("Browsing Records");
//   w.Add(ControlDef::Button(22, "?CANCEL", "&Close", {297, 208, 45, 14}));
//
// A control's parent is the control it sits on: a tab for controls on a
// tab, the sheet for its tabs, a group for the controls it holds, 0 for the
// window.  A control on a tab shows only while that tab is selected.
#pragma once

#include <string>
#include <vector>

#include "runtime/data/any_ref.h"
#include "runtime/ui/equates.h"

namespace rt {

class Queue;
class ListSource;

struct Rect {
  int x = kDefault;
  int y = kDefault;
  int width = kDefault;
  int height = kDefault;
  bool operator==(const Rect&) const = default;
};

struct FontSpec {
  std::string name;   // empty: the runtime's default font
  int size = 0;       // points; 0 default
  int weight = 0;     // 400 normal, 700 bold; 0 default
  bool operator==(const FontSpec&) const = default;
};

enum class ControlType {
  Prompt = CreatePrompt,
  Image = CreateImage,
  Entry = CreateEntry,
  Button = CreateButton,
  Group = CreateGroup,
  Check = CreateCheck,  // a check box; its variable holds 1 (checked) or 0
  List = CreateList,
  Sheet = CreateSheet,
  Tab = CreateTab,
  Menu = CreateMenu,   // a drop-down menu of the menu bar (or a submenu)
  Item = CreateItem,   // a menu item
};

// "prompt", "entry", "list", ...: how messages and dumps name a kind.
const char* ControlTypeName(ControlType type);

struct ControlDef {
  int number = 0;          // 0: the runtime picks one when the window opens
  std::string use;         // "?PID:SKU:5"
  ControlType type = ControlType::Prompt;
  std::string text;        // caption, prompt or button text, image
                           // reference; an entry's picture; a list's format
  Rect at;
  int parent = 0;
  bool hidden = false;
  bool disabled = false;
  bool isDefault = false;  // button pressed by Enter anywhere in the window
  bool readOnly = false;
  bool immediate = false;  // list: scroll keys raise scroll events
  bool vscroll = false;    // list: shows a vertical scroll bar
  std::string msg;         // status bar text while the control has focus
  std::string tip;
  std::string icon;
  AnyRef variable;         // entry: the bound variable; sheet: gets the tab
  Queue* rows = nullptr;   // list: the queue whose rows it shows
  ListSource* source = nullptr;  // list: a virtual source instead

  // Builder steps; each returns the definition for the next.
  ControlDef& Use(AnyRef v) { variable = v; return *this; }
  ControlDef& Rows(Queue* q) { rows = q; return *this; }
  ControlDef& Source(ListSource* s) { source = s; return *this; }
  ControlDef& Parent(int p) { parent = p; return *this; }
  ControlDef& Hidden(bool f = true) { hidden = f; return *this; }
  ControlDef& Disabled(bool f = true) { disabled = f; return *this; }
  ControlDef& Default(bool f = true) { isDefault = f; return *this; }
  ControlDef& ReadOnly(bool f = true) { readOnly = f; return *this; }
  ControlDef& Immediate(bool f = true) { immediate = f; return *this; }
  ControlDef& VScroll(bool f = true) { vscroll = f; return *this; }
  ControlDef& Msg(std::string m) { msg = std::move(m); return *this; }
  ControlDef& Tip(std::string t) { tip = std::move(t); return *this; }

  static ControlDef Prompt(int number, std::string use, std::string text, Rect at);
  static ControlDef Entry(int number, std::string use, std::string picture, Rect at,
                          AnyRef variable = {});
  static ControlDef Button(int number, std::string use, std::string text, Rect at);
  static ControlDef Group(int number, std::string use, std::string text, Rect at);
  static ControlDef Check(int number, std::string use, std::string text, Rect at,
                          AnyRef variable = {});
  static ControlDef Sheet(int number, std::string use, Rect at);
  static ControlDef Tab(int number, std::string use, std::string text, int sheet);
  static ControlDef Image(int number, std::string use, std::string image, Rect at);
  static ControlDef List(int number, std::string use, Rect at, std::string format);
};

// An entry of the menu bar: a drop-down menu (with items) or an item.
// Menu numbers are negative; 0 lets the runtime count down from -1.
struct MenuDef {
  int number = 0;
  std::string use;
  std::string text;          // "&File", "E&xit"; "-" is a separator
  std::string msg;           // status bar text while the item is under the cursor
  int action = 0;            // Std... action performed by the presenter; 0 none
  bool disabled = false;
  std::vector<MenuDef> items;  // non-empty (or isMenu) for a drop-down menu
  bool isMenu = false;

  static MenuDef Menu(int number, std::string use, std::string text,
                      std::vector<MenuDef> items, std::string msg = {}, int action = 0);
  static MenuDef Item(int number, std::string use, std::string text,
                      std::string msg = {}, int action = 0);
  static MenuDef Separator();
};

enum class WindowKind {
  Window,  // an ordinary window or dialog
  Frame,   // the application frame: menu bar, status bar, holds MDI children
};

struct WindowDef {
  WindowKind kind = WindowKind::Window;
  std::string caption;
  Rect at;
  FontSpec font;
  bool mdiChild = false;    // opens inside the application frame
  bool resizable = false;
  bool modal = false;       // while open, the presenter keeps input from the
                            // thread's other windows
  bool statusBar = false;
  int timer = 0;            // hundredths of a second between EventTimer; 0 none.
                            // A timer wakes the thread every period, so the
                            // program is never idle for longer than that.
  std::vector<MenuDef> menu;
  std::vector<ControlDef> controls;

  static WindowDef Window(std::string caption, Rect at);
  static WindowDef Frame(std::string caption, Rect at);

  // Appends a control and returns it for further builder steps (valid
  // until the next Add).
  ControlDef& Add(ControlDef control);
};

}  // namespace rt
