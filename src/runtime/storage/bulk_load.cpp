/*
 * Runs a bulk load by passing a closed file's record buffer to its driver row by row, then having
 * the driver finish. The first serious failure is kept in failed_ and blocks later calls.
 */
#include "runtime/storage/bulk_load.h"

#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/file_error.h"

namespace rt {

int Driver::BulkLoad(const FileDecl& decl, std::unique_ptr<DriverBulkLoad>*) {
  return FailWith(ErrNotSupported, "", "The driver of " + decl.Name() + " has no bulk load");
}

int BulkLoad::Start(File& file, std::unique_ptr<BulkLoad>* out) {
  if (file.IsOpen()) {
    return FailWith(ErrAlreadyOpen, "", file.Decl().Name() + " is open in this thread; a bulk load needs it closed");
  }
  std::unique_ptr<DriverBulkLoad> load;
  int code = DriverFor(file.Decl()).BulkLoad(file.Decl(), &load);
  if (code != ErrNone) return code;
  // The load keeps a reference to file, which must outlive it. On the failure paths above, *out is
  // left untouched.
  out->reset(new BulkLoad(file, std::move(load)));
  ClearError();
  return ErrNone;
}

int BulkLoad::Add() {
  if (failed_ != ErrNone) return failed_;
  int code = load_->Add(file_.Image());
  // A duplicate key costs only its row, so the caller can go on adding.
  if (code != ErrNone && code != ErrDuplicateKey) failed_ = code;
  return code;
}

int BulkLoad::Finish(const std::function<void(int built, int keys)>& keyBuilt) {
  if (failed_ != ErrNone) {
    return FailWith(failed_, "", "The bulk load of " + file_.Decl().Name() + " failed earlier; nothing was loaded");
  }
  failed_ = load_->Finish(keyBuilt);
  return failed_;
}

}  // namespace rt
