// An open runtime window as the settings store reaches it: its position,
// size and state properties.
#pragma once

#include "runtime/ui/windows.h"
#include "settings/window_state.h"

namespace kit {

class RuntimeWindow : public WindowProperties {
 public:
  explicit RuntimeWindow(int window) : window_(window) {}
  std::string Get(int property) override { return rt::GetPropOf(window_, 0, property); }
  void Set(int property, const std::string& value) override {
    rt::SetPropOf(window_, 0, property, value);
  }

 private:
  int window_;
};

}  // namespace kit
