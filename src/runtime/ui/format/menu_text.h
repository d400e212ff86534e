// Menu texts: the description of a popup or drop-down menu as one string.
//
//   "|&Insert|&Change|-|Sort{By &Name|By &Date}|~+Bold"
//
// Items are separated by '|'; '{' after an item opens its submenu and '}'
// closes it.  An item text may start with '~' (disabled), '+' (check item
// with the mark) or '-' (check item without the mark), in any combination
// and order; an item whose whole text is "-" is a separator.  After those
// marks an item may carry properties in brackets:
//
//   "[31848(~save.ico),31290(x)]&Save"
//
// a comma-separated list of property-number(value); 31848 is the icon, where
// a leading '~' names a resource of the program.  Inside the brackets '|',
// '{' and '}' are plain characters.  Blank segments (such as the one before
// a leading '|') are no items.
//
// Items are numbered as POPUP reports the choice: from 1 in text order,
// counting every item except separators and submenu headers (items with
// children).  Disabled items are counted.
//
// Faults never stop the parse: a '[' with no ']' is plain text (and a fault
// when it starts an item), a '}' with no open submenu is ignored, open
// submenus are closed at the end, a submenu opened with no item before it
// gets an empty header, submenus nest at most kMaxMenuDepth deep (a deeper
// '{' is ignored).  Each fault makes valid false and is named in error.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

constexpr int kMaxMenuDepth = 16;

enum class MenuCheck { None, Checked, Unchecked };

struct MenuProperty {
  long id = 0;          // 0 when the number did not parse
  std::string value;
};

struct MenuItem {
  std::string text;             // without marks and properties; '&' kept
  bool disabled = false;
  MenuCheck check = MenuCheck::None;
  bool separator = false;
  std::string propertyText;     // raw text between '[' and ']', or empty
  std::vector<MenuProperty> properties;
  std::string icon;             // value of property 31848 without the '~'
  bool iconIsResource = false;  // the value started with '~'
  int number = 0;               // POPUP number; 0 for separators and headers
  std::vector<MenuItem> children;
};

struct MenuText {
  std::vector<MenuItem> items;  // top level
  int count = 0;                // highest item number
  bool valid = true;
  std::string error;
};

MenuText ParseMenuText(std::string_view text);

// The item with a POPUP number, or nullptr.
const MenuItem* FindMenuItem(const MenuText& menu, int number);

// The mnemonic: the character after the first '&' that is not part of
// "&&", or '\0'.
char MnemonicOf(std::string_view text);

// Text as shown: each single '&' dropped, "&&" shown as "&".
std::string DisplayText(std::string_view text);

}  // namespace rt
