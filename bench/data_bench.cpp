// The kit's file access layer against the runtime underneath it:
//   ReadNext/FileAccess vs ReadNext/Raw    reading PIDetail in sort order
//                                          through PIDetailAccess, and with
//                                          rt::File::Next on the same instance
//   UpdateWithChildren vs RawPutInLogout   one record rewritten through the
//                                          relation object with its
//                                          transaction, and a bare PUT inside
//                                          LOGOUT/COMMIT
// The 1M-record file is built in a fresh temporary folder (run_folder.h).
// Measured here (Release, 15 cores): ReadNext 2.19 us beside 2.14 us raw
// (1.02x); UpdateWithChildren 152 us beside 219 us for the raw PUT (both
// are the commit's sync; CPU 80 us each).
// The import has a benchmark of its own (import_bench.cpp).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "data/file_access.h"
#include "data/transaction.h"
#include "errors/error_reporter.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "count_lines_file.h"

namespace {

constexpr int kRecords = 1000000;

// The thread's dictionary on the big file, made on first use.
app::PIDetailFileAccess& Access() {
  static bool ready = [] {
    bench::MakeCountLines("rud-data-bench", kRecords,
                          [](rt::File& f, int) { f.Field(PID::NEWONHAND).SetText("12.50"); });
    bench::OpenDictionaryForBench();
    app::PIDetailAccess()->OpenFile();
    return true;
  }();
  (void)ready;
  return *app::PIDetailAccess();
}

void BM_ReadNext_FileAccess(benchmark::State& state) {
  app::PIDetailFileAccess& a = Access();
  a.ClaimFile(kit::UseBorrow);
  a.FILE->Set(PID::PISORTKEY);
  for (auto _ : state) {
    if (a.ReadNext() != kit::SevBenign) a.FILE->Set(PID::PISORTKEY);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadNext_FileAccess);

void BM_ReadNext_Raw(benchmark::State& state) {
  app::PIDetailFileAccess& a = Access();
  a.ClaimFile(kit::UseBorrow);
  rt::File& f = *a.FILE;
  f.Set(PID::PISORTKEY);
  for (auto _ : state) {
    if (f.Next() != 0) f.Set(PID::PISORTKEY);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadNext_Raw);

void Position(app::PIDetailFileAccess& a, int sort) {
  a.BufferField(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sort));
  a.GetByKey(PID::PISORTKEY);
}

void BM_UpdateWithChildren(benchmark::State& state) {
  app::PIDetailFileAccess& a = Access();
  Position(a, kRecords / 2);
  app::PIDetailRelations()->RememberLinks();
  int64_t n = 0;
  for (auto _ : state) {
    a.BufferField(PID::NEWONHAND).SetNumber(rt::Decimal::FromInt(++n % 1000));
    if (app::PIDetailRelations()->UpdateWithChildren(false) != kit::SevBenign) state.SkipWithError("update failed");
  }
}
BENCHMARK(BM_UpdateWithChildren);

void BM_RawPutInLogout(benchmark::State& state) {
  app::PIDetailFileAccess& a = Access();
  Position(a, kRecords / 2);
  rt::File& f = *a.FILE;
  int64_t n = 0;
  for (auto _ : state) {
    f.Field(PID::NEWONHAND).SetNumber(rt::Decimal::FromInt(++n % 1000));
    rt::Logout(2, {&f});
    if (f.Put() != 0) state.SkipWithError("put failed");
    rt::Commit();
  }
}
BENCHMARK(BM_RawPutInLogout);

}  // namespace
