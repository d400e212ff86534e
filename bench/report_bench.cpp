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
#include "count_lines_file.h"

namespace {

constexpr int kRecords = 1000000;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

app::PIDetailFileAccess& Access() {
  static bool ready = [] {
    bench::MakeCountLines("rud-report-bench", kRecords, [](rt::File& f, int i) {
      f.Field(PID::DEPARTMENT).SetNumber(rt::Decimal::FromInt(10 * (1 + i % 20)));
      f.Field(PID::OLDONHAND).SetText("12.00");
      f.Field(PID::NEWONHAND).SetText(i % 5 == 0 ? "11.50" : "12.00");
      f.Field(PID::COST).SetText("1.255");
      f.Field(PID::SCANNED).SetText(i % 10 == 0 ? "" : "Y");
    });
    bench::OpenDictionaryForBench();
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
