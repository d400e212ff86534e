// Every control of a count window that a person can reach by Alt+letter
// has a letter of its own among the controls shown with it: a shared
// letter only moves the focus between them, and acts on neither.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/count/count_lines.h"
#include "app/count/report_window.h"
#include "app/count/review_window.h"
#include "app/count/scan_count.h"
#include "app/list_window.h"
#include "runtime/ui/format/menu_text.h"

namespace app {
namespace {

// The letters of the controls shown at once: those on no tab, with those
// of one tab (a sheet shows one tab's controls at a time).  Controls the
// window hides never take a letter.
std::vector<std::string> SharedLetters(const rt::WindowDef& w) {
  std::map<int, const rt::ControlDef*> byNumber;
  for (const rt::ControlDef& c : w.controls) byNumber[c.number] = &c;
  auto tabOf = [&](const rt::ControlDef& c) {
    for (int p = c.parent; p != 0;) {
      auto it = byNumber.find(p);
      if (it == byNumber.end()) return 0;
      if (it->second->type == rt::ControlType::Tab) return p;
      p = it->second->parent;
    }
    return 0;
  };
  std::set<int> tabs{0};
  for (const rt::ControlDef& c : w.controls) tabs.insert(tabOf(c));
  std::vector<std::string> shared;
  for (int tab : tabs) {
    std::map<char, std::string> seen;
    for (const rt::ControlDef& c : w.controls) {
      const int on = tabOf(c);
      if (c.hidden || (on != 0 && on != tab)) continue;
      const char letter = static_cast<char>(std::toupper(rt::MnemonicOf(c.text)));
      if (letter == 0) continue;
      auto [it, fresh] = seen.emplace(letter, c.text);
      if (!fresh) shared.push_back(w.caption + ": " + it->second + " and " + c.text);
    }
  }
  return shared;
}

TEST(WindowLetters, EachControlOfACountWindowHasALetterOfItsOwn) {
  std::vector<std::byte> entries(64);
  const rt::WindowDef windows[] = {
      ListWindowDefinition(nullptr),
      CountLinesWindowDefinition(nullptr),
      ScanWindowDefinition(nullptr, entries.data()),
      count::ReportWindowDefinition(nullptr),
      count::ReviewWindowDefinition(nullptr),
  };
  for (const rt::WindowDef& w : windows) {
    EXPECT_TRUE(SharedLetters(w).empty()) << ::testing::PrintToString(SharedLetters(w));
  }
}

}  // namespace
}  // namespace app
