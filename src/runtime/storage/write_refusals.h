// The refusals of a write both keyed-file drivers give, in one wording, so
// that a station reads the same message whichever driver keeps its files.
// Each sets the thread's error state and answers its code.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "runtime/storage/file_decl.h"

namespace rt {

enum class WriteKind { Insert, Change, Delete };

// ErrAccessDenied: the file is open read-only.
int RefuseReadOnly(const FileDecl& decl, WriteKind kind);
// ErrNoMoreRecords: PUT or DELETE before a record was read.
int RefuseUnread(const FileDecl& decl, WriteKind kind);
// ErrChangedByOther: WATCH found the record changed (or gone) since it was read.
int RefuseChangedSinceRead(const FileDecl& decl, WriteKind kind);
// ErrNoMoreRecords: the record read is no longer there.
int RefuseGone(const FileDecl& decl, WriteKind kind);
// ErrDuplicateKey, with `driverCode` as the driver's own code: the write
// would duplicate a key without duplicates, the first for which
// `duplicates`(key) answers true (or just "values" when none does).
int RefuseDuplicateKey(const FileDecl& decl, WriteKind kind, std::string_view driverCode,
                       const std::function<bool(int key)>& duplicates);

// The text of an open refused with ErrFileInUse: `wantedAll` when this
// station asked for the whole file (a rebuild, a load) while another has
// it open; otherwise another station holds the whole file, which only an
// import into it or a rebuild does, and only for a while.
std::string InUseText(std::string_view label, bool wantedAll);

}  // namespace rt
