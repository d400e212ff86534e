// Alt+letter must reach one control of a window: the letters two or more
// of its usable controls share, as "C: &Change, &Close; ...", empty when
// each letter is a control's own.
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "runtime/ui/script/script_screen.h"

namespace app_test {

inline std::string SharedMnemonics(const rt::ScriptScreen& screen, int window) {
  std::map<char, std::vector<std::string>> byLetter;
  for (const rt::ScriptScreen::ControlInfo& c : screen.Controls(window)) {
    // An entry's and a list's text is what they hold, not a caption.
    if (c.type == rt::ControlType::Entry || c.type == rt::ControlType::List) continue;
    // A disabled one still clashes the moment it is enabled.
    if (!c.visible) continue;
    for (size_t i = 0; i + 1 < c.text.size(); ++i) {
      if (c.text[i] != '&') continue;
      if (c.text[i + 1] == '&') {
        ++i;
        continue;
      }
      byLetter[static_cast<char>(std::toupper(static_cast<unsigned char>(c.text[i + 1])))].push_back(c.text);
      break;
    }
  }
  std::string shared;
  for (const auto& [letter, texts] : byLetter) {
    if (texts.size() < 2) continue;
    if (!shared.empty()) shared += "; ";
    shared += std::string(1, letter) + ":";
    for (size_t i = 0; i < texts.size(); ++i) shared += (i ? ", " : " ") + texts[i];
  }
  return shared;
}

}  // namespace app_test
