#include "runtime/ui/script/script.h"

namespace rt {

std::string ControlRef::Describe() const {
  switch (by) {
    case By::Number: return std::to_string(number);
    case By::Use: return name;
    case By::Text: return "\"" + name + "\"";
  }
  return {};
}

}  // namespace rt
