// The variance report beside the plain export it must keep up with, over
// the same 1M-line file (20 departments, SKUs in no order), both written
// to a stream that keeps nothing:
//   ReportCsv/All           every line by department and SKU, subtotals,
//                           grand total
//   ReportCsv/Differences   only the lines that differ (a fifth of them)
//   ExportCsv               every record in sort-number order
// The file is built in a fresh temporary folder (run_folder.h).  The promise
// is ReportCsv/All within twice ExportCsv.  Measured here (Release, 15
// shared cores): ReportCsv/All 4.75 s, /Differences 3.90 s, ExportCsv
// 2.89 s (1.64x and 1.35x).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <ostream>
#include <streambuf>

#include "app/count/report_output.h"
#include "app/tools/count_data.h"
#include "data/file_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "run_folder.h"

namespace {

constexpr int kRecords = 1000000;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

app::PIDetailFileAccess& Access() {
  static bool ready = [] {
    rt::SetDataFolder(bench::RunFolder("rud-report-bench"));
    rt::File& f = app::PIDetail().Instance();
    bool full = f.Open(0x42) == 0;
    if (full) {
      f.Set();
      full = f.Previous() == 0 && f.Field(PID::SORTNUMBER).Number().ToInt() == kRecords;
      f.Close();
    }
    if (!full) {
      f.Create();
      f.Open(0x42);
      for (int i = 1; i <= kRecords; ++i) {
        if (i % 20000 == 1) rt::Logout(10, {&f});
        f.Clear();
        f.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(i));
        f.Field(PID::SKU).SetText("SKU-" + std::to_string(int64_t{i} * 7919 % kRecords));
        f.Field(PID::DESCRIPTION).SetText("Line " + std::to_string(i));
        f.Field(PID::DEPARTMENT).SetNumber(rt::Decimal::FromInt(10 * (1 + i % 20)));
        f.Field(PID::OLDONHAND).SetText("12.00");
        f.Field(PID::NEWONHAND).SetText(i % 5 == 0 ? "11.50" : "12.00");
        f.Field(PID::COST).SetText("1.255");
        f.Field(PID::SCANNED).SetText(i % 10 == 0 ? "" : "Y");
        f.Add();
        if (i % 20000 == 0) rt::Commit();
      }
      f.Close();
    }
    static kit::ThreadErrorStatus status;
    static kit::ErrorReporter reporter;
    reporter.Setup(&status);
    reporter.EnterProcedure("Bench");
    app::SetDictionaryErrorReporter(&reporter);
    app::OpenDictionary();
    app::PIDetailAccess()->OpenFile();
    app::PIDetailAccess()->ClaimFile(kit::UseBorrow);
    return true;
  }();
  (void)ready;
  return *app::PIDetailAccess();
}

void BM_ReportCsv(benchmark::State& state) {
  Access();
  auto lines = static_cast<app::count::ReportLines>(state.range(0));
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : state) {
    std::string error;
    if (!app::count::WriteReportCsv(lines, out, &error)) state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_ReportCsv)
    ->ArgName("lines")
    ->Arg(static_cast<int>(app::count::ReportLines::All))
    ->Arg(static_cast<int>(app::count::ReportLines::Differences))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ExportCsv(benchmark::State& state) {
  app::PIDetailFileAccess& a = Access();
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : state) {
    std::string error;
    // Export opens and closes the file itself; keep one claim open around it.
    if (app::tools::ExportCsv(a, out, &error) < 0) state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
