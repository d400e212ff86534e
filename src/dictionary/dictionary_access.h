// What every file access object of the dictionary does alike: it works on
// the calling thread's instance of its file, reports through the
// dictionary's reporter, is made on first use and waits out a held lock
// for LOCKRECOVER seconds.
#pragma once

#include <cstdint>
#include <string>

#include "data/file_access.h"
#include "runtime/storage/file_decl.h"

namespace app {

// The body of a dictionary access object's Prepare: the buffer, name and
// reporter of `decl`'s thread instance, then the kit's own Prepare.
void PrepareDictionaryAccess(kit::FileAccess& access, const rt::FileDecl& decl, const char* name);

// The first claim's set-up (before its keys are declared).
void SetUpDictionaryAccess(kit::FileAccess& access, const rt::FileDecl& decl);

// The dictionary's messages for a database server that went away: a lost
// connection is no record's fault and no other station's change, and a
// COMMIT whose answer was lost may have saved the change.  Numbers of the
// shared reporter's table, registered by the first report that needs one.
inline constexpr uint16_t kErrConnectionLost = 110;
inline constexpr uint16_t kErrOutcomeUnknown = 111;

// The body of a dictionary access object's ReportLastError: the failure it
// holds as the kit reports it, but one that the database server's going
// away caused as kErrConnectionLost, or kErrOutcomeUnknown naming `line`
// (e.g. "SKU S-004") when the change may have been saved.
kit::Severity ReportDictionaryError(kit::FileAccess& access, const std::string& line);

}  // namespace app
