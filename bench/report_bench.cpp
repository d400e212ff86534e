// The variance report beside the plain export it must keep up with, over
// the same 1M-line file (20 departments, SKUs in no order), both written
// to a stream that keeps nothing:
//   ReportCsv/All           every line by department and SKU, subtotals,
//                           grand total
//   ReportCsv/Differences   only the lines that differ (a fifth of them)
//   ExportCsv               every record in sort-number order
//   RawReportCsv            the floor of ReportCsv/All: the plain query in
//                           the same order with its subtotals, formatted
//   ReportCsvRatio          ReportCsv/All and RawReportCsv in turn (ratio)
//   ExportBesideShell       `rud-erez export` beside `sqlite3 -csv` of the
//                           same rows, both whole processes (ratio)
// The file is built in a fresh temporary folder (run_folder.h).  The promise
// is ReportCsv/All within twice ExportCsv; the aims, export within 1.2x the
// shell and ReportCsv/All within 1.2x RawReportCsv.  Measured here
// (Release, 15 shared cores at load 25-35): ExportBesideShell 1.19 s beside
// 1.12 s (1.06x); ReportCsvRatio 1.09 to 1.14x in three runs at load 26-31
// (1.46 to 1.59 s beside 1.31 to 1.46 s; it was 1.44x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// The floor of ReportCsv/All: the plain query in department and SKU order
// (as the SKU key orders, the engine sorting), the line's difference and
// value, a subtotal per department and the grand total, each row
// formatted into one line of CSV and written out.
void AppendUnits(std::string& line, int64_t units, int places) {
  char buf[32];
  int64_t scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  int64_t a = units < 0 ? -units : units;
  int n = std::snprintf(buf, sizeof buf, "%s%lld.%0*lld", units < 0 ? "-" : "", static_cast<long long>(a / scale),
                        places, static_cast<long long>(a % scale));
  line.append(buf, static_cast<size_t>(n));
  line += ',';
}

// One pass of the floor over the file through `s` (prepared by RawQuery).
void RawReportPass(sqlite3_stmt* s, std::ostream& out, std::string& line) {
  sqlite3_reset(s);
  int64_t dept = -1, dOld = 0, dNew = 0, dValue = 0, tOld = 0, tNew = 0, tValue = 0;
  auto total = [&](const char* label, int64_t o, int64_t n, int64_t v) {
    line.assign(label);
    line += ",,,";
    AppendUnits(line, o, 2);
    AppendUnits(line, n, 2);
    AppendUnits(line, n - o, 2);
    line += ',';
    AppendUnits(line, v, 2);
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  };
  while (sqlite3_step(s) == SQLITE_ROW) {
    int64_t d = sqlite3_column_int64(s, 0);
    if (d != dept && dept >= 0) {
      total(std::to_string(dept).c_str(), dOld, dNew, dValue);
      dOld = dNew = dValue = 0;
    }
    dept = d;
    int64_t o = sqlite3_column_int64(s, 3), n = sqlite3_column_int64(s, 4), c = sqlite3_column_int64(s, 5);
    int64_t value = ((n - o) * c + (((n - o) * c) >= 0 ? 500 : -500)) / 1000;  // cents
    dOld += o, dNew += n, dValue += value, tOld += o, tNew += n, tValue += value;
    line = std::to_string(d);
    line += ',';
    line.append(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_bytes(s, 1));
    line += ',';
    line.append(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), sqlite3_column_bytes(s, 2));
    line += ',';
    AppendUnits(line, o, 2);
    AppendUnits(line, n, 2);
    AppendUnits(line, n - o, 2);
    AppendUnits(line, c, 3);
    AppendUnits(line, value, 2);
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  if (dept >= 0) total(std::to_string(dept).c_str(), dOld, dNew, dValue);
  total("Total", tOld, tNew, tValue);
}

struct RawQuery {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  RawQuery() {
    const std::string path = bench::RunFolder("rud-report-bench") + "/PIDETAIL.sqlite";
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto col = [](int f) { return "f" + std::to_string(f); };
    std::string sql = "SELECT " + col(PID::DEPARTMENT) + "," + col(PID::SKU) + "," + col(PID::DESCRIPTION) + "," +
                      col(PID::OLDONHAND) + "," + col(PID::NEWONHAND) + "," + col(PID::COST) +
                      " FROM records ORDER BY " + col(PID::DEPARTMENT) + "," + col(PID::SKU) + " COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) s = nullptr;
  }
  ~RawQuery() {
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
};

void BM_RawReportCsv(benchmark::State& state) {
  Access();
  RawQuery q;
  if (!q.s) state.SkipWithError(sqlite3_errmsg(q.db));
  NullBuffer nothing;
  std::ostream out(&nothing);
  std::string line;
  for (auto _ : state) RawReportPass(q.s, out, line);
}
BENCHMARK(BM_RawReportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

// ReportCsv/All and its floor in turn, each timed on its own, so that
// whatever else the machine does slows both alike; `ratio` is the report
// over the floor.
void BM_ReportCsvRatio(benchmark::State& state) {
  Access();
  RawQuery q;
  if (!q.s) state.SkipWithError(sqlite3_errmsg(q.db));
  NullBuffer nothing;
  std::ostream out(&nothing);
  std::string line;
  double ours = 0, raw = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!app::count::WriteReportCsv(app::count::ReportLines::All, out, &error)) state.SkipWithError(error.c_str());
    auto t1 = std::chrono::steady_clock::now();
    RawReportPass(q.s, out, line);
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    raw += std::chrono::duration<double>(t2 - t1).count();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["report_s"] = ours / n;
  state.counters["raw_s"] = raw / n;
  state.counters["ratio"] = ours / raw;
}
BENCHMARK(BM_ReportCsvRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

double Seconds(const std::string& command, benchmark::State& state) {
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// `rud-erez export` as a whole process beside the sqlite3 shell writing
// the same rows in the same order as CSV, in turn; `ratio` is export over
// the shell.
void BM_ExportBesideShell(benchmark::State& state) {
  Access();
  const std::string folder = bench::RunFolder("rud-report-bench");
  std::string columns;
  for (int f = 1; f <= app::PIDetail().Layout().FieldCount(); ++f) {
    columns += (f > 1 ? ",f" : "f") + std::to_string(f);
  }
  const std::string exportCommand =
      std::string(RUD_EREZ) + " --data " + folder + " export " + folder + "/export.csv >/dev/null";
  const std::string shellCommand = "sqlite3 -csv " + folder + "/PIDETAIL.sqlite 'SELECT " + columns +
                                   " FROM records ORDER BY f1' >" + folder + "/shell.csv";
  double ours = 0, shell = 0;
  for (auto _ : state) {
    ours += Seconds(exportCommand, state);
    shell += Seconds(shellCommand, state);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["export_s"] = ours / n;
  state.counters["shell_s"] = shell / n;
  state.counters["ratio"] = ours / shell;
}
BENCHMARK(BM_ExportBesideShell)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
