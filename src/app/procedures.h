// The procedures the frame can start, by name.  A list procedure that is
// not built into this program has no entry; choosing it opens nothing.
#pragma once

#include <string_view>

namespace app {

using Procedure = void (*)();

// nullptr when the program has no procedure of that name.
Procedure FindProcedure(std::string_view name);

// Makes name start procedure (nullptr: start nothing).  The inventory
// lists register here; tests put stand-ins in their place.
void RegisterProcedure(std::string_view name, Procedure procedure);

}  // namespace app
