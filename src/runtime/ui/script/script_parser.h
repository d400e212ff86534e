// Reads the text of a scripted-user script (docs/scripted-user.md).
//
// The whole script is checked before anything runs, so a typing error on
// line 40 never leaves the program half-driven: the first bad line stops
// the parse with a message that names it ("line 40: unknown action ...").
#pragma once

#include <string>
#include <string_view>

#include "runtime/ui/script/script.h"

namespace rt {

struct ParsedScript {
  bool ok = false;
  Script script;
  int errorLine = 0;       // the bad line when !ok
  std::string error;       // "line 3: unknown action \"frob\""
};

class ScriptParser {
 public:
  static ParsedScript Parse(std::string_view text);
};

}  // namespace rt
