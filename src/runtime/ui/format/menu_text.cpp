/*
 * Builds a tree of menu items from one string and answers questions about it. Builder::Feed
 * collects characters until a delimiter, Flush turns them into an item of the innermost open list,
 * and Open and Close move between lists. Numbering is a second pass over the finished tree,
 * because an item is known to be a header only once its children have been read. Faults are
 * recorded in the result while parsing goes on.
 */
#include "runtime/ui/format/menu_text.h"

#include <utility>

namespace rt {
namespace {

constexpr long kIconProperty = 31848;

bool Blank(const std::string& s) {
  return s.find_first_not_of(' ') == std::string::npos;
}

// "31848(~save.ico),31290(x)": number(value) pairs; values may hold nested
// parentheses.  A pair that does not read so is kept with id 0.
std::vector<MenuProperty> SplitProperties(const std::string& text) {
  std::vector<MenuProperty> out;
  size_t i = 0;
  while (i < text.size()) {
    MenuProperty p;
    size_t j = i;
    long id = 0;
    bool digits = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      // The id stops growing once it has nine significant digits, so it stays below 1000000000 and
      // cannot overflow; further digits are skipped.
      if (id < 100000000) id = id * 10 + (text[j] - '0');
      digits = true;
      ++j;
    }
    if (digits && j < text.size() && text[j] == '(') {
      int depth = 1;
      size_t k = j + 1;
      // Counts nesting to find the matching ')': "5(a(b)c)" has the value "a(b)c". Without a match
      // the value runs to the end of the text.
      while (k < text.size() && depth > 0) {
        if (text[k] == '(') ++depth;
        else if (text[k] == ')') --depth;
        if (depth > 0) ++k;
      }
      p.id = id;
      p.value = text.substr(j + 1, k - j - 1);
      i = k < text.size() ? k + 1 : k;
    } else {
      // Text that is no number(value) pair is kept whole up to the next comma, including any
      // digits already scanned.
      size_t comma = text.find(',', i);
      if (comma == std::string::npos) comma = text.size();
      p.value = text.substr(i, comma - i);
      i = comma;
    }
    out.push_back(std::move(p));
    if (i < text.size() && text[i] == ',') ++i;
  }
  return out;
}

class Builder {
 public:
  explicit Builder(MenuText* out) : out_(out) { levels_.push_back(&out->items); }

  void Feed(std::string_view text) {
    std::string pending;
    bool inBrackets = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (inBrackets) {
        pending += c;
        if (c == ']') inBrackets = false;
        continue;
      }
      switch (c) {
        case '|':
          Flush(&pending);
          break;
        // The text before '{' has to become an item first, because Open attaches the submenu to
        // the last item of the current list.
        case '{':
          Flush(&pending);
          Open();
          break;
        case '}':
          Flush(&pending);
          Close();
          break;
        default:
          // Properties follow only the marks at the start of an item, and
          // their values may hold the delimiters.  A '[' that is never
          // closed is plain text.
          if (c == '[' && pending.find_first_not_of("~+- ") == std::string::npos &&
              text.find(']', i) != std::string_view::npos)
            inBrackets = true;
          pending += c;
          break;
      }
    }
    Flush(&pending);
    // Items are already in their place in the tree, so open submenus need no further work beyond
    // the fault.
    if (levels_.size() > 1) Fault("submenu not closed");
  }

 private:
  // Only the first fault is kept; later ones do not overwrite its text.
  void Fault(const char* what) {
    if (!out_->valid) return;
    out_->valid = false;
    out_->error = what;
  }

  void Flush(std::string* pending) {
    if (Blank(*pending)) {
      pending->clear();
      return;
    }
    std::string t = std::move(*pending);
    pending->clear();
    while (!t.empty() && t.back() == ' ') t.pop_back();
    MenuItem item;
    // This test must come before the marks are read, or a lone "-" would become an unchecked item
    // with no text.
    if (t == "-") {
      item.separator = true;
      item.text = t;
    } else {
      size_t i = 0;
      // When both '+' and '-' occur the last one wins, so "+-Bold" is unchecked.
      for (; i < t.size(); ++i) {
        if (t[i] == '~') item.disabled = true;
        else if (t[i] == '+') item.check = MenuCheck::Checked;
        else if (t[i] == '-') item.check = MenuCheck::Unchecked;
        else break;
      }
      if (i < t.size() && t[i] == '[') {
        const size_t close = t.find(']', i);
        if (close == std::string::npos) {
          Fault("properties not closed");
        } else {
          item.propertyText = t.substr(i + 1, close - i - 1);
          item.properties = SplitProperties(item.propertyText);
          for (const MenuProperty& p : item.properties) {
            // Of several icon properties the last one decides both icon and iconIsResource.
            if (p.id != kIconProperty) continue;
            item.iconIsResource = !p.value.empty() && p.value[0] == '~';
            item.icon = p.value.substr(item.iconIsResource ? 1 : 0);
          }
          i = close + 1;
        }
      }
      item.text = t.substr(i);
    }
    levels_.back()->push_back(std::move(item));
  }

  void Open() {
    // levels_ includes the top level, so sixteen open submenus make its size 17 and the next '{'
    // is refused. Items inside a refused submenu land in the deepest open one.
    if (static_cast<int>(levels_.size()) > kMaxMenuDepth) {
      Fault("submenus nested too deep");
      ++ignoredOpens_;
      return;
    }
    std::vector<MenuItem>* level = levels_.back();
    if (level->empty()) {
      Fault("submenu without an item before it");
      level->push_back(MenuItem{});
    }
    levels_.push_back(&level->back().children);
  }

  void Close() {
    // A '}' that matches a refused '{' must not close a real submenu, so refused ones are paired
    // off first.
    if (ignoredOpens_ > 0) {
      --ignoredOpens_;
      return;
    }
    if (levels_.size() == 1) {
      Fault("'}' without a submenu");
      return;
    }
    levels_.pop_back();
  }

  MenuText* out_;
  // The item lists being filled, outermost first.  Only the last one grows
  // while deeper ones exist, so the pointers stay valid.
  std::vector<std::vector<MenuItem>*> levels_;
  int ignoredOpens_ = 0;
};

// Numbers the tree depth first with one counter shared by all levels: "A|B{C|D}|-|E" gives A 1, B
// 0, C 2, D 3, the separator 0 and E 4. An item with an empty submenu has no children and is
// numbered like any other.
void Number(std::vector<MenuItem>* items, int* next) {
  for (MenuItem& item : *items) {
    if (!item.children.empty()) {
      item.number = 0;
      Number(&item.children, next);  // depth is capped, so this is shallow
    } else if (item.separator) {
      item.number = 0;
    } else {
      item.number = ++*next;
    }
  }
}

const MenuItem* Find(const std::vector<MenuItem>& items, int number) {
  for (const MenuItem& item : items) {
    if (item.number == number) return &item;
    if (const MenuItem* hit = Find(item.children, number)) return hit;
  }
  return nullptr;
}

}  // namespace

MenuText ParseMenuText(std::string_view text) {
  MenuText menu;
  Builder(&menu).Feed(text);
  int next = 0;
  Number(&menu.items, &next);
  menu.count = next;
  return menu;
}

const MenuItem* FindMenuItem(const MenuText& menu, int number) {
  // Headers and separators all carry 0, so without this check a search for 0 would return one of
  // them. The pointer returned points into menu and lasts no longer than its items.
  if (number < 1 || number > menu.count) return nullptr;
  return Find(menu.items, number);
}

char MnemonicOf(std::string_view text) {
  // Stopping one short of the end means a trailing '&' gives no mnemonic. Skipping both halves of
  // "&&" makes "A&&B&C" yield 'C'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return '\0';
}

std::string DisplayText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // Both characters of "&&" are consumed together, so "Save && E&xit" becomes "Save & Exit".
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace rt
