/*
 * Builds one transaction per thread from two thread-local values, a list of enrolled files and a
 * started flag: enrolment fills the list, the begin call hands it to Logout, and commit or
 * rollback clears the flag.
 */
#include "data/transaction.h"

#include <algorithm>

#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"

namespace kit {
namespace {

std::vector<rt::File*>& Enrolled() {
  thread_local std::vector<rt::File*> files;
  return files;
}

bool& Started() {
  thread_local bool started = false;
  return started;
}

}  // namespace

bool TransactionStarted() { return Started(); }

bool NoTransactionUnderWay() { return !Started() && Enrolled().empty(); }

void DropEnrolment() { Enrolled().clear(); }

bool InTransaction(rt::File* file) {
  if (!file) return false;
  auto& e = Enrolled();
  return file->Property(rt::PropFileLogout) == "1" || std::find(e.begin(), e.end(), file) != e.end();
}

int EnrolFile(rt::File* file) {
  if (!file) return rt::ErrBadParameter;
  if (file->Decl().Driver() != rt::DriverKind::Keyed) {
    rt::SetError(rt::ErrNotSupported);
    return rt::ErrNotSupported;
  }
  // Enrolling a file again still answers success but adds nothing, so the list handed to Logout
  // holds it once.
  if (!InTransaction(file)) Enrolled().push_back(file);
  return rt::ErrNone;
}

int BeginTransaction(int timeoutSeconds) {
  std::vector<rt::File*> files;
  files.swap(Enrolled());
  int rc = rt::Logout(timeoutSeconds, files);
  Started() = rc == 0;
  return rc;
}

int CommitTransaction() {
  // Cleared before the commit runs: TransactionStarted then answers false even after a failed
  // commit, so DeleteAttempt does not roll back a second time.
  Started() = false;
  return rt::Commit();
}

int RollbackTransaction() {
  Enrolled().clear();
  Started() = false;
  return rt::Rollback();
}

}  // namespace kit
