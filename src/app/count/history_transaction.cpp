/*
 * Commits a caller's change and its history entry together or not at all. Each step, from
 * enrolling the files to the commit, runs only if the one before succeeded, and the first failure
 * leaves its reason in `error`. Once opened, the history file is closed again whatever the
 * outcome.
 */
#include "app/count/history_transaction.h"

#include "data/transaction.h"
#include "dictionary/count_history_access.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"

namespace app::count {

bool InTransactionWithEntry(const std::vector<rt::File*>& files, HistoryEntry& entry, std::string* error,
                            const std::function<std::string()>& write) {
  CountHistoryFileAccess* history = CountHistoryAccess();
  if (history == nullptr || history->OpenFile() != kit::SevBenign) {
    *error = "The count history could not be opened (" + rt::ErrorTextNow() + ")";
    return false;
  }
  history->ClaimFile(kit::UseBorrow);
  bool ok = false;
  // The history first, so it commits first (count_history_access.h).
  bool enrolled = EnrolCountHistory() == kit::SevBenign;
  for (rt::File* f : files) enrolled = enrolled && kit::EnrolFile(f) == 0;
  if (!enrolled || kit::BeginTransaction(2) != 0) {
    kit::DropEnrolment();
    *error = "The count is held by another station; try again (" + rt::ErrorTextNow() + ")";
  } else if (*error = write(); !error->empty()) {
    kit::RollbackTransaction();
  } else if (WriteHistoryEntry(entry) != kit::SevBenign) {
    *error = "The count history could not be written (" + rt::ErrorTextNow() + ")";
    // The message is built before the rollback, which could replace the error it quotes.
    kit::RollbackTransaction();
  } else if (kit::CommitTransaction() != 0) {
    *error = "The change could not be written (" + rt::ErrorTextNow() + ")";
    // The history commits first, so its entry may already stand when a later file's commit fails.
    TakeBackHistoryEntry(entry);
  } else {
    ok = true;
  }
  history->CloseFile();
  return ok;
}

}  // namespace app::count
