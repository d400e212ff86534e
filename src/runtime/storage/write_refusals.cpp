/*
 * Turns each reason for refusing a write into one error code and one message, through FailWith,
 * whose result the functions return. The kind of write picks the wording and leaves the code the
 * same. InUseText differs: it only builds a text and sets no error, so its caller has to raise it.
 */
#include "runtime/storage/write_refusals.h"

#include "runtime/core/error_state.h"
#include "runtime/storage/file_error.h"

namespace rt {

int RefuseReadOnly(const FileDecl& decl, WriteKind kind) {
  return FailWith(ErrAccessDenied, "",
                  decl.Name() + " is open read-only; " +
                      (kind == WriteKind::Delete ? "nothing was deleted" : "the record was not written"));
}

int RefuseUnread(const FileDecl& decl, WriteKind kind) {
  return FailWith(ErrNoMoreRecords, "",
                  kind == WriteKind::Delete ? "DELETE needs a record of " + decl.Name() + " read first; nothing was deleted"
                                            : "PUT needs a record of " + decl.Name() + " read first; nothing was written");
}

int RefuseChangedSinceRead(const FileDecl& decl, WriteKind kind) {
  return FailWith(ErrChangedByOther, "",
                  kind == WriteKind::Delete
                      ? "Another station changed this record of " + decl.Name() + " after it was read; it was not deleted"
                      : "Another station changed or deleted this record of " + decl.Name() +
                            " after it was read; it was not written (read it again)");
}

int RefuseGone(const FileDecl& decl, WriteKind kind) {
  return FailWith(ErrNoMoreRecords, "",
                  kind == WriteKind::Delete
                      ? "This record of " + decl.Name() + " was already deleted"
                      : "This record of " + decl.Name() + " no longer exists (another station deleted it)");
}

// Looks for the key to name in the message, from key 1 upwards. Keys that allow duplicates are
// skipped before the callback is asked, and the search stops at the first label found. If key 1
// allows duplicates and key 2 clashes, the callback runs for key 2 only. When nothing matches, the
// write is still refused, with "values" in place of a label.
int RefuseDuplicateKey(const FileDecl& decl, WriteKind kind, std::string_view driverCode,
                       const std::function<bool(int key)>& duplicates) {
  std::string key;
  for (int k = 1; k <= decl.KeyCount() && key.empty(); ++k) {
    if (!decl.Key(k)->duplicates && duplicates(k)) key = decl.Key(k)->label;
  }
  return FailWith(ErrDuplicateKey, driverCode,
                  std::string(kind == WriteKind::Insert ? "Adding" : "Changing") + " the record would duplicate key " +
                      (key.empty() ? std::string("values") : key) + " of " + decl.Name() +
                      ", which allows no duplicates; nothing was written");
}

// The hint to try again is added only when this station did not ask for the whole file.
std::string InUseText(std::string_view label, bool wantedAll) {
  std::string s = "The data file " + std::string(label) + " is in use by another station";
  return wantedAll ? s : s + " (an import or a rebuild); try again when it has finished";
}

}  // namespace rt
