/*
 * Gives control references a form fit for messages, finds a control's number from its use name,
 * and waits for the program to settle before a step.
 */
#include "runtime/ui/script/script.h"

#include <functional>

#include "runtime/core/idle.h"
#include "runtime/ui/script/script_screen.h"

namespace rt {

std::string ControlRef::Describe() const {
  switch (by) {
    case By::Number: return std::to_string(number);
    case By::Use: return name;
    case By::Text: return "\"" + name + "\"";
  }
  return {};
}

int ScriptScreen::NumberOfUse(const WindowState& window, const std::string& use) {
  for (const ControlState& c : window.controls) {
    if (c.use == use) return c.number;
  }
  // Menus nest, so the lambda calls itself through the std::function. Zero means not found, which
  // lets the search go on to the next entry.
  std::function<int(const std::vector<MenuState>&)> walk = [&](const std::vector<MenuState>& v) {
    for (const MenuState& m : v) {
      if (m.use == use) return m.number;
      if (int n = walk(m.items)) return n;
    }
    return 0;
  };
  return walk(window.menu);
}

bool ScriptScreen::WaitIdle(std::chrono::milliseconds timeout) {
  if (settled_ && IdleSince(settledAt_)) return true;
  settled_ = WaitUntilIdle(timeout, std::chrono::milliseconds(10), &settledAt_);
  return settled_;
}

}  // namespace rt
