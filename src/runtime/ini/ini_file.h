// Settings files: GETINI and PUTINI.
//
// A file is named by path; a relative name is found in the data folder
// (runtime/core/data_folder.h).  Reading never fails: a missing,
// unreadable or garbled file gives the default.  Writing changes only the
// one entry and keeps every other line of the file (see IniDocument).  It
// replaces the file atomically: the new text goes to a temporary file in
// the same folder, is flushed to disk and renamed over the old file, so a
// crash or a failed write leaves the old file whole.  The temporary file
// has an unpredictable name and is made anew (never an existing file or
// link); a settings file or lock file that is a symbolic link is refused
// with ErrAccessDenied, not written through, and a settings file that is a
// link is not read either (GETINI gives the default and sets the error).
//
// Writers are serialised within the process, and across processes by an
// advisory lock on "<file>.lock" held around the read-modify-write, so two
// programs writing different entries both keep theirs.  A write that cannot
// get the lock within a short time fails rather than risk the file.
//
// Every call sets the calling thread's error state: cleared on success
// (also when an entry or the file is absent), ErrNotFound or
// ErrAccessDenied with a text naming the file on failure.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "runtime/ini/ini_document.h"

namespace rt {

// GETINI: the entry's value, or defaultValue when the entry or the file is
// absent or the file cannot be read.
std::string GetIni(std::string_view section, std::string_view entry,
                   std::string_view defaultValue, std::string_view file);

// PUTINI with a value: sets the entry, creating the file and the section
// when needed.  An empty value writes an empty entry.  Blanks around the
// value do not survive a read.  Returns false on failure (the file is then
// unchanged); a name or value that cannot be written as one line is
// ErrBadParameter.
bool PutIni(std::string_view section, std::string_view entry, std::string_view value,
            std::string_view file);

// PUTINI without a value: removes the entry.  An absent entry or file is
// success and leaves the file untouched.
bool PutIni(std::string_view section, std::string_view entry, std::string_view file);

// Why file cannot be used at all (it is a symbolic link), or "" when it
// can; for saying so once rather than at every read and write.
std::string IniFileRefusal(std::string_view file);

// The read-modify-write under the locks, for stores built on settings
// files.  edit changes the document and returns whether it changed
// anything; when it does, the file is replaced atomically.  A missing file
// starts as an empty document and is not created when edit changes
// nothing.  Returns false on failure, with the error state set.
bool UpdateIniFile(std::string_view file, const std::function<bool(IniDocument&)>& edit);

}  // namespace rt
