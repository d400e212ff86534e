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

}  // namespace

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
  if (!InTransaction(file)) Enrolled().push_back(file);
  return rt::ErrNone;
}

int BeginTransaction(int timeoutSeconds) {
  std::vector<rt::File*> files;
  files.swap(Enrolled());
  return rt::Logout(timeoutSeconds, files);
}

int CommitTransaction() { return rt::Commit(); }

int RollbackTransaction() {
  Enrolled().clear();
  return rt::Rollback();
}

}  // namespace kit
