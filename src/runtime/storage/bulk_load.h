// Loading many records into an empty file in one go, as an import does.
//
// The driver fills a new file that no other station sees and puts it in
// place of the empty one only when Finish succeeds: until then the file
// stays empty, and a failure, an abandoned load or a crash leaves it so
// (never half loaded).  While the load runs the file is claimed
// exclusively, so other stations cannot open it (ErrFileInUse); a file
// that another station has open is refused at the start and should be
// written record by record instead.  Unique keys are checked row by row
// (Add answers ErrDuplicateKey) or, by a driver that checks them with the
// index it builds, at the end (Refused); the other keys are built once, at
// the end, which is what makes the load fast.  The file callbacks are not told of the rows: nobody can read them
// before Finish.
//
//   std::unique_ptr<BulkLoad> load;
//   if (BulkLoad::Start(file, &load) == ErrNone) {
//     ... fill file's buffer; load->Add() ... (ErrDuplicateKey: skip the row)
//     load->Finish();
//   }
#pragma once

#include <functional>
#include <memory>

#include "runtime/storage/driver.h"

namespace rt {

class File;

class BulkLoad {
 public:
  // `file` is this thread's instance, closed.  Answers ErrNotSupported when
  // its driver has no bulk path or the file holds records, ErrFileInUse
  // when another station has it open, ErrAlreadyOpen when the instance is.
  static int Start(File& file, std::unique_ptr<BulkLoad>* out);

  // Writes the instance's record buffer, blobs and null flags.
  // ErrDuplicateKey: a unique key would be duplicated and nothing of the
  // row was written.
  // Any other failure ends the load (Finish then fails too).
  int Add();
  // The keys, then the records in place.  `keyBuilt` hears after each key.
  int Finish(const std::function<void(int built, int keys)>& keyBuilt = {});
  // After Finish: the rows (numbered from 0 among those Add took) that a
  // unique key refused only then; they are not in the file.
  std::vector<int64_t> Refused() const { return load_->Refused(); }

 private:
  BulkLoad(File& file, std::unique_ptr<DriverBulkLoad> load) : file_(file), load_(std::move(load)) {}
  File& file_;
  std::unique_ptr<DriverBulkLoad> load_;
  int failed_ = 0;
};

}  // namespace rt
