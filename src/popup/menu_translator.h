// The seam for translating the texts a popup menu shows.  A menu with no
// translator shows its item texts as they are.
#pragma once

#include <string>
#include <string_view>

namespace kit {

class MenuTranslator {
 public:
  virtual ~MenuTranslator() = default;
  virtual std::string Translate(std::string_view text) = 0;
};

}  // namespace kit
