// What the benchmarks over the program's own count-line file share: a new
// PIDetail file of `records` lines in the run's temporary folder, and the
// calling thread's dictionary opened over it as the program opens it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "run_folder.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"

namespace bench {

// Sort numbers 1..records, SKUs spread over the file, descriptions "Line
// N"; `line` fills in whatever else a benchmark needs.  Written in
// transactions of 20000 lines, so a million lines take seconds.
inline void MakeCountLines(const char* folder, int records,
                           const std::function<void(rt::File&, int)>& line = {}) {
  rt::SetDataFolder(RunFolder(folder));
  rt::File& f = app::PIDetail().Instance();
  f.Create();
  f.Open(0x42);
  for (int i = 1; i <= records; ++i) {
    if (i % 20000 == 1) rt::Logout(10, {&f});
    f.Clear();
    f.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(i));
    f.Field(PID::SKU).SetText("SKU-" + std::to_string(int64_t{i} * 7919 % records));
    f.Field(PID::DESCRIPTION).SetText("Line " + std::to_string(i));
    if (line) line(f, i);
    f.Add();
    if (i % 20000 == 0) rt::Commit();
  }
  if (records % 20000 != 0) rt::Commit();
  f.Close();
}

// As in the program: the access object reports through a reporter that
// knows the current procedure, which every claim looks up.
inline void OpenDictionaryForBench() {
  static kit::ThreadErrorStatus status;
  static kit::ErrorReporter reporter;
  reporter.Setup(&status);
  reporter.EnterProcedure("Bench");
  app::SetDictionaryErrorReporter(&reporter);
  app::OpenDictionary();
}

}  // namespace bench
