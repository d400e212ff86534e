/*
 * Fills in the plain data records from which windows, menus and controls are later opened; nothing
 * here touches a screen or checks its arguments. Each control factory goes through Make, sets the
 * field special to its kind if there is one, and leaves the rest at their defaults for the chained
 * builder steps. What the text field means depends on the kind: a caption, an entry's picture, an
 * image reference or a list's format. A window gathers its controls through Add, and the order of
 * those calls becomes the tab order.
 */
#include "runtime/ui/window_def.h"

#include <utility>

namespace rt {

const char* ControlTypeName(ControlType t) {
  switch (t) {
    case ControlType::Prompt: return "prompt";
    case ControlType::Image: return "image";
    case ControlType::Entry: return "entry";
    case ControlType::Button: return "button";
    case ControlType::Group: return "group";
    case ControlType::Check: return "check box";
    case ControlType::List: return "list";
    case ControlType::Sheet: return "sheet";
    case ControlType::Tab: return "tab";
    case ControlType::Menu: return "menu";
    case ControlType::Item: return "item";
  }
  // Reached only by a value outside the enumeration; with no default in the switch, compilers can
  // warn when a new kind has no name here.
  return "control";
}

namespace {

ControlDef Make(int number, std::string use, ControlType type, std::string text, Rect at) {
  ControlDef c;
  c.number = number;
  c.use = std::move(use);
  c.type = type;
  c.text = std::move(text);
  c.at = at;
  return c;
}

}  // namespace

ControlDef ControlDef::Prompt(int number, std::string use, std::string text, Rect at) {
  return Make(number, std::move(use), ControlType::Prompt, std::move(text), at);
}

ControlDef ControlDef::Entry(int number, std::string use, std::string picture, Rect at,
                             AnyRef variable) {
  ControlDef c = Make(number, std::move(use), ControlType::Entry, std::move(picture), at);
  c.variable = variable;
  return c;
}

ControlDef ControlDef::Button(int number, std::string use, std::string text, Rect at) {
  return Make(number, std::move(use), ControlType::Button, std::move(text), at);
}

ControlDef ControlDef::Group(int number, std::string use, std::string text, Rect at) {
  return Make(number, std::move(use), ControlType::Group, std::move(text), at);
}

ControlDef ControlDef::Check(int number, std::string use, std::string text, Rect at,
                             AnyRef variable) {
  ControlDef c = Make(number, std::move(use), ControlType::Check, std::move(text), at);
  c.variable = variable;
  return c;
}

ControlDef ControlDef::Sheet(int number, std::string use, Rect at) {
  return Make(number, std::move(use), ControlType::Sheet, {}, at);
}

// A tab takes no rectangle, so all four values stay kDefault. It names its sheet as parent, which
// is how the window model later finds the tabs of one sheet and counts their order.
ControlDef ControlDef::Tab(int number, std::string use, std::string text, int sheet) {
  ControlDef c = Make(number, std::move(use), ControlType::Tab, std::move(text), {});
  c.parent = sheet;
  return c;
}

ControlDef ControlDef::Image(int number, std::string use, std::string image, Rect at) {
  return Make(number, std::move(use), ControlType::Image, std::move(image), at);
}

ControlDef ControlDef::List(int number, std::string use, Rect at, std::string format) {
  return Make(number, std::move(use), ControlType::List, std::move(format), at);
}

MenuDef MenuDef::Menu(int number, std::string use, std::string text, std::vector<MenuDef> items,
                      std::string msg, int action) {
  MenuDef m;
  m.number = number;
  m.use = std::move(use);
  m.text = std::move(text);
  m.msg = std::move(msg);
  m.action = action;
  m.items = std::move(items);
  // Marks a menu even when items is empty, so it is not taken for a plain item.
  m.isMenu = true;
  return m;
}

MenuDef MenuDef::Item(int number, std::string use, std::string text, std::string msg, int action) {
  MenuDef m;
  m.number = number;
  m.use = std::move(use);
  m.text = std::move(text);
  m.msg = std::move(msg);
  m.action = action;
  return m;
}

MenuDef MenuDef::Separator() {
  MenuDef m;
  // The hyphen text is the only mark of a separator in a definition; number stays 0 and isMenu
  // false.
  m.text.assign(1, '-');
  return m;
}

WindowDef WindowDef::Window(std::string caption, Rect at) {
  WindowDef w;
  w.caption = std::move(caption);
  w.at = at;
  return w;
}

WindowDef WindowDef::Frame(std::string caption, Rect at) {
  WindowDef w;
  w.kind = WindowKind::Frame;
  w.caption = std::move(caption);
  w.at = at;
  w.statusBar = true;
  w.resizable = true;
  return w;
}

ControlDef& WindowDef::Add(ControlDef control) {
  controls.push_back(std::move(control));
  return controls.back();
}

}  // namespace rt
