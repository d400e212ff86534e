// The CSV import against the sqlite3 shell's .import of the same file into
// a table of the same shape with the same six case-insensitive indexes, at
// 100k, 300k and 1M lines with random keys (sort numbers, SKUs and part
// numbers in no order, mixed case), side by side in one run:
//   Import/n          ImportCsv in this process into a new data folder
//   ImportProcess/n   `rud-erez --data NEW import FILE.csv`, the whole program
//   SqliteShell/n     `sqlite3 NEW.db` running the table, the indexes and
//                     `.import --skip 1 FILE.csv records`
//   SqliteShellBest/n the shell at its best: bulk pragmas, `.import` into
//                     the bare table, then the indexes
//   BesideAStation/n  ImportCsv into a file that holds lines (so in
//                     transactions) while another station saves a line every
//                     50 ms; longest_save_ms and p99_save_ms of those saves
// items_per_second is rows per second.  Everything is written into a
// temporary folder that the program makes and removes.  Best run with
// --benchmark_repetitions=3 on a quiet machine.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/tools/count_data.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "runtime/storage/file_decl.h"

namespace {

// A folder for the run, removed when the program ends.
const std::string& Scratch() {
  struct Folder {
    std::string path;
    Folder() {
      char t[] = "/tmp/rud-import-bench-XXXXXX";
      path = mkdtemp(t) ? t : "";
    }
    ~Folder() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  };
  static Folder folder;
  return folder.path;
}

std::string Fresh(const std::string& name) {
  static int n = 0;
  std::string p = Scratch() + "/" + name + "-" + std::to_string(++n);
  std::filesystem::remove_all(p);
  return p;
}

// The count list of `rows` lines, made once per size.
const std::string& Csv(int rows) {
  static std::map<int, std::string> files;
  auto& path = files[rows];
  if (!path.empty()) return path;
  path = Scratch() + "/lines-" + std::to_string(rows) + ".csv";
  std::ofstream out(path, std::ios::binary);
  std::mt19937_64 rng(20261225 + rows);
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  auto word = [&](int n) {
    std::string w;
    for (int i = 0; i < n; ++i) w += letters[rng() % 62];
    return w;
  };
  const char* vendors[] = {"ACME", "Globex", "INITECH", "umbrella", "Stark", "WAYNE", "hooli", "NorthWnd"};
  const char* bins[] = {"A1", "b2", "C", "DSP", ""};
  // Distinct sort numbers in random order: a stride through a permutation.
  std::vector<int32_t> sorts(rows);
  for (int i = 0; i < rows; ++i) sorts[i] = 1 + i * 7;
  std::shuffle(sorts.begin(), sorts.end(), rng);
  out << "PID:SORTNUMBER,PID:OLDONHAND,PID:NEWONHAND,PID:OLDDATE,PID:NEWDATE,PID:PARTNUMBER,PID:SKU,"
         "PID:DESCRIPTION,PID:COST,PID:VENDOR,PID:DEPARTMENT,PID:USERDEF,PID:PRICE,PID:SCANNED\r\n";
  char buf[64];
  for (int i = 0; i < rows; ++i) {
    out << sorts[i] << ',';
    std::snprintf(buf, sizeof buf, "%d.%02d", int(rng() % 4000), int(rng() % 100));
    out << buf << ",0.00,2026-11-30,," << word(12) << ',' << word(10) << ",Item " << sorts[i] << " boxed,";
    std::snprintf(buf, sizeof buf, "%d.%03d", int(rng() % 10000), int(rng() % 1000));
    out << buf << ',' << vendors[rng() % 8] << ',' << 1 + rng() % 300 << ',' << bins[rng() % 5] << ',';
    std::snprintf(buf, sizeof buf, "%d.%02d", int(rng() % 10000), int(rng() % 100));
    out << buf << ",\r\n";
  }
  return path;
}

void BM_Import(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& csv = Csv(rows);
  static kit::ThreadErrorStatus status;
  static kit::ErrorReporter reporter;
  static bool ready = [] {
    reporter.Setup(&status);
    reporter.EnterProcedure("Bench");
    app::SetDictionaryErrorReporter(&reporter);
    return true;
  }();
  (void)ready;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = Fresh("import");
    std::filesystem::create_directories(folder);
    rt::SetDataFolder(folder);
    app::OpenDictionary();
    std::ifstream in(csv, std::ios::binary);
    state.ResumeTiming();
    app::tools::ImportSummary s = app::tools::ImportCsv(in, *app::PIDetailAccess());
    state.PauseTiming();
    if (s.imported != rows) state.SkipWithError("rows were skipped");
    app::CloseDictionary();
    rt::EndThreadFiles();
    rt::SetDataFolder("");
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_BesideAStation(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& csv = Csv(rows);
  double longest = 0;
  int saves = 0;
  std::vector<double> saveTimes;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = Fresh("beside");
    std::filesystem::create_directories(folder);
    rt::SetDataFolder(folder);
    app::OpenDictionary();
    std::istringstream one("SortNumber,SKU\r\n0,STATION\r\n");
    app::tools::ImportCsv(one, *app::PIDetailAccess());
    std::atomic<bool> done{false};
    std::thread station([&] {
      rt::File& f = app::PIDetail().Instance();
      f.Open(rt::OpenReadWrite | rt::DenyNone);
      f.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(0));
      f.Get(PID::PISORTKEY);
      for (int n = 0; !done; ++n) {
        auto start = std::chrono::steady_clock::now();
        f.Field(PID::NEWONHAND).SetNumber(rt::Decimal::FromInt(n % 1000));
        bool ok = rt::Logout(10, {&f}) == 0 && f.Put() == 0 && rt::Commit() == 0;
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (!ok) state.SkipWithError("the station's save failed");
        longest = std::max(longest, took.count());
        saveTimes.push_back(took.count());
        ++saves;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      f.Close();
      rt::EndThreadFiles();
    });
    std::ifstream in(csv, std::ios::binary);
    state.ResumeTiming();
    app::tools::ImportSummary s = app::tools::ImportCsv(in, *app::PIDetailAccess());
    state.PauseTiming();
    done = true;
    station.join();
    if (s.imported != rows || s.bulk) state.SkipWithError("not all rows were written in transactions");
    app::CloseDictionary();
    rt::EndThreadFiles();
    rt::SetDataFolder("");
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["longest_save_ms"] = longest;
  std::sort(saveTimes.begin(), saveTimes.end());
  if (!saveTimes.empty()) state.counters["p99_save_ms"] = saveTimes[saveTimes.size() * 99 / 100];
  state.counters["saves"] = saves;
}

void RunCommand(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void BM_ImportProcess(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& csv = Csv(rows);
  for (auto _ : state) {
    std::string folder = Fresh("process");
    RunCommand(state, std::string(RUD_EREZ) + " --data " + folder + " import " + csv + " >/dev/null");
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SqliteShell(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& csv = Csv(rows);
  // The program's table (id and ver aside, which .import cannot fill) and keys.
  std::string script = Scratch() + "/shell.sql";
  std::ofstream(script) << "CREATE TABLE records(f1 INTEGER, f2 INTEGER, f3 INTEGER, f4 INTEGER, f5 INTEGER, "
                           "f6 TEXT, f7 TEXT, f8 TEXT, f9 INTEGER, f10 TEXT, f11 INTEGER, f12 TEXT, f13 INTEGER, "
                           "f14 TEXT);\n"
                           "CREATE UNIQUE INDEX key1 ON records(f1 ASC);\n"
                           "CREATE INDEX key2 ON records(f7 COLLATE NOCASE ASC);\n"
                           "CREATE INDEX key3 ON records(f10 COLLATE NOCASE ASC);\n"
                           "CREATE INDEX key4 ON records(f6 COLLATE NOCASE ASC);\n"
                           "CREATE INDEX key5 ON records(f12 COLLATE NOCASE ASC);\n"
                           "CREATE INDEX key6 ON records(f11 ASC);\n"
                           ".mode csv\n"
                        << ".import --skip 1 " << csv << " records\n";
  for (auto _ : state) {
    std::string db = Fresh("shell") + ".db";
    RunCommand(state, "sqlite3 " + db + " < " + script);
    state.PauseTiming();
    std::filesystem::remove(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// The shell at its best: bulk pragmas, `.import` into the bare table, then
// the six indexes.
void BM_SqliteShellBest(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& csv = Csv(rows);
  std::string script = Scratch() + "/shell-best.sql";
  std::ofstream(script) << "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -131072;\n"
                           "PRAGMA threads = 4;\n"
                           "CREATE TABLE records(f1 INTEGER, f2 INTEGER, f3 INTEGER, f4 INTEGER, f5 INTEGER, "
                           "f6 TEXT, f7 TEXT, f8 TEXT, f9 INTEGER, f10 TEXT, f11 INTEGER, f12 TEXT, f13 INTEGER, "
                           "f14 TEXT);\n"
                           ".mode csv\n"
                        << ".import --skip 1 " << csv << " records\n"
                        << "CREATE UNIQUE INDEX key1 ON records(f1 ASC);\n"
                           "CREATE INDEX key2 ON records(f7 COLLATE NOCASE ASC);\n"
                           "CREATE INDEX key3 ON records(f10 COLLATE NOCASE ASC);\n"
                           "CREATE INDEX key4 ON records(f6 COLLATE NOCASE ASC);\n"
                           "CREATE INDEX key5 ON records(f12 COLLATE NOCASE ASC);\n"
                           "CREATE INDEX key6 ON records(f11 ASC);\n";
  for (auto _ : state) {
    std::string db = Fresh("shell-best") + ".db";
    RunCommand(state, "sqlite3 " + db + " < " + script + " >/dev/null");
    state.PauseTiming();
    std::filesystem::remove(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// One size after the other, each side by side.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}
BENCHMARK(BM_Import)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_ImportProcess)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_SqliteShell)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_SqliteShellBest)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_Import)->Arg(300000)->Apply(Sizes);
BENCHMARK(BM_ImportProcess)->Arg(300000)->Apply(Sizes);
BENCHMARK(BM_SqliteShell)->Arg(300000)->Apply(Sizes);
BENCHMARK(BM_SqliteShellBest)->Arg(300000)->Apply(Sizes);
BENCHMARK(BM_Import)->Arg(1000000)->Apply(Sizes);
BENCHMARK(BM_ImportProcess)->Arg(1000000)->Apply(Sizes);
BENCHMARK(BM_SqliteShell)->Arg(1000000)->Apply(Sizes);
BENCHMARK(BM_SqliteShellBest)->Arg(1000000)->Apply(Sizes);
BENCHMARK(BM_BesideAStation)->Arg(300000)->Apply(Sizes);

}  // namespace
