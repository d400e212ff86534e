// What every file access object of the dictionary does alike: it works on
// the calling thread's instance of its file, reports through the
// dictionary's reporter, is made on first use and waits out a held lock
// for LOCKRECOVER seconds.
#pragma once

#include "data/file_access.h"
#include "runtime/storage/file_decl.h"

namespace app {

// The body of a dictionary access object's Prepare: the buffer, name and
// reporter of `decl`'s thread instance, then the kit's own Prepare.
void PrepareDictionaryAccess(kit::FileAccess& access, const rt::FileDecl& decl, const char* name);

// The first claim's set-up (before its keys are declared).
void SetUpDictionaryAccess(kit::FileAccess& access, const rt::FileDecl& decl);

}  // namespace app
