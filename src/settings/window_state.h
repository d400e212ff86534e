// What the settings store saves of a window, and how it reaches a window:
// through its position, size and state properties, in the runtime's
// window coordinates.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

inline constexpr int32_t kNotSet = INT32_MIN;  // 0x80000000: no value stored

struct WindowState {
  int32_t X = kNotSet, Y = kNotSet, W = kNotSet, H = kNotSet;  // stored position and size
  bool MAXIMIZED = false;  // stored maximised
  bool MINIMIZED = false;  // stored minimised
  bool GOT = false;  // a stored state was found
};

// The window properties the store reads and writes (PropXPos, PropYPos,
// PropWidth, PropHeight, PropMaximize, PropIconize, PropResize), as text
// the way the runtime's property calls answer them.
class WindowProperties {
 public:
  virtual ~WindowProperties() = default;
  virtual std::string Get(int property) = 0;
  virtual void Set(int property, const std::string& value) = 0;
};

}  // namespace kit
