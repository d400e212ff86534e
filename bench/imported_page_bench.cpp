// A page of the inventory list as a program outside would time it: over a
// file that `rud-erez import` made from a CSV of count lines (not one this
// program writes itself), at 1k, 100k and 1M lines, in the SKU order:
//   ImportedPageRatio/n/forward/copies
//       RESET to a row of the list, then 21 rows (the row and the page after
//       or before it) through the program's view cursor (the list's view,
//       the kit's ViewCursor over the program's dictionary), beside the raw
//       keyset statement of the same page on a connection of its own set up
//       as the driver sets up its own, in turn, page by page.  copies=0: the
//       raw side only asks for each column (its text stays where SQLite
//       has it); copies=1: it copies each text out, as anything that keeps
//       the page must.
// `ratio` is the view over the raw statement; view_us and raw_us are the
// two per page.  Everything lives in a temporary folder made for the run.
// Measured here (Release, 15 shared cores, load 26-31, medians of three
// runs): copies=0 1.16 (1k) to 1.21x (1M forward), copies=1 1.14 to 1.17x;
// with each column read through three column calls, as before, 1.29 to
// 1.33x.  The imported file is no different from one the program writes
// (pages packed, no statistics, the same plan); what it showed was the
// cost per column of the view's reads.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "browse/view_cursor.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "run_folder.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "runtime/storage/view.h"

namespace {

constexpr int kPage = 20;
constexpr int kPositions = 64;
const std::string& Folder() { return bench::RunFolder("rud-imported-page-bench"); }

// Count lines as a stock system hands them over: every field filled, SKUs
// and part numbers of mixed case in no order, descriptions of some length.
std::string WriteCsv(int rows, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937_64 rng(20270104 + rows);
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  auto word = [&](int n) {
    std::string w;
    for (int i = 0; i < n; ++i) w += letters[rng() % 62];
    return w;
  };
  const char* vendors[] = {"ACME", "Globex", "INITECH", "umbrella", "Stark", "WAYNE", "hooli", "NorthWnd"};
  const char* bins[] = {"A1", "b2", "C", "DSP", ""};
  out << "PID:SORTNUMBER,PID:OLDONHAND,PID:NEWONHAND,PID:OLDDATE,PID:NEWDATE,PID:PARTNUMBER,PID:SKU,"
         "PID:DESCRIPTION,PID:COST,PID:VENDOR,PID:DEPARTMENT,PID:USERDEF,PID:PRICE,PID:SCANNED\r\n";
  char buf[64];
  for (int i = 1; i <= rows; ++i) {
    out << i << ',';
    std::snprintf(buf, sizeof buf, "%d.%02d", int(rng() % 4000), int(rng() % 100));
    out << buf << ",0.00,2026-11-30,," << word(12) << ',' << word(10) << ",Item " << i << " boxed " << word(8) << ',';
    std::snprintf(buf, sizeof buf, "%d.%03d", int(rng() % 10000), int(rng() % 1000));
    out << buf << ',' << vendors[rng() % 8] << ',' << 1 + rng() % 300 << ',' << bins[rng() % 5] << ',';
    std::snprintf(buf, sizeof buf, "%d.%02d", int(rng() % 10000), int(rng() % 100));
    out << buf << ",\r\n";
  }
  return path;
}

// The list's view through the kit's cursor, and the raw connection beside it.
struct Env {
  int n = 0;
  std::string folder;
  std::unique_ptr<rt::View> view;  // the inventory list's
  std::unique_ptr<kit::ViewCursor> cursor;
  std::vector<std::string> positions;                     // rows of the list, spread over it
  std::vector<std::pair<std::string, int64_t>> rawKeys;  // (SKU, row id) of the same rows
  sqlite3* raw = nullptr;
};

void Close(Env& e) {
  if (e.cursor) e.cursor->Shutdown();
  e.cursor.reset();
  e.view.reset();
  app::PIDetailAccess()->CloseFile();
  app::CloseDictionary();
  rt::EndThreadFiles();
  sqlite3_close_v2(e.raw);
  e.raw = nullptr;
}

Env& Prepare(int n) {
  static std::map<int, std::string> folders;
  static Env env;
  static kit::ThreadErrorStatus status;
  static kit::ErrorReporter reporter;
  static bool ready = [] {
    reporter.Setup(&status);
    reporter.EnterProcedure("Bench");
    app::SetDictionaryErrorReporter(&reporter);
    return true;
  }();
  (void)ready;
  if (env.n == n) return env;
  if (n < 2 * kPage + kPositions) std::abort();
  if (env.n != 0) Close(env);
  env = Env{};
  env.n = n;
  std::string& folder = folders[n];
  if (folder.empty()) {
    folder = Folder() + "/lines-" + std::to_string(n);
    std::filesystem::create_directories(folder);
    std::string csv = WriteCsv(n, Folder() + "/lines-" + std::to_string(n) + ".csv");
    std::string command = std::string(RUD_EREZ) + " --data " + folder + " import " + csv + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  env.folder = folder;
  rt::SetDataFolder(folder);
  app::OpenDictionary();
  kit::FileAccess& access = *app::PIDetailAccess();
  access.OpenFile();
  access.ClaimFile(kit::UseBorrow);
  // The inventory list's view (app::InventoryView's, which lives as long
  // as the thread: this one goes with each size).
  env.view = std::make_unique<rt::View>(app::PIDetail().Instance());
  for (int field : {PID::SKU, PID::DESCRIPTION, PID::OLDONHAND, PID::NEWONHAND, PID::SCANNED, PID::PARTNUMBER,
                    PID::VENDOR, PID::DEPARTMENT, PID::SORTNUMBER, PID::USERDEF}) {
    env.view->Project(field);
  }
  rt::View& view = *env.view;
  env.cursor = std::make_unique<kit::ViewCursor>();
  env.cursor->Setup(&view, app::PIDetailRelations(), nullptr);
  env.cursor->DeclareSortOrder(PID::PISKUKEY);
  env.cursor->ResetView();
  rt::File& f = app::PIDetail().Instance();
  int step = std::max(1, n / kPositions);
  for (int i = 0; env.cursor->ReadNext() == kit::SevBenign; ++i) {
    bool inside = i >= kPage && i < n - kPage;
    if (inside && i % step == step / 2) {
      env.positions.push_back(view.Position());
      std::string sku = f.Field(PID::SKU).Text();
      while (!sku.empty() && sku.back() == ' ') sku.pop_back();
      std::string p = view.Position();
      env.rawKeys.emplace_back(sku, std::stoll(p.substr(p.find(';') + 1)));
    }
    if (static_cast<int>(env.positions.size()) == kPositions) break;
  }
  if (env.positions.empty()) std::abort();
  std::string db = folder + "/PIDETAIL.sqlite";
  // As the driver opens its connections: one thread each, its page cache.
  sqlite3_open_v2(db.c_str(), &env.raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(env.raw, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
  return env;
}

// Out of line, so a profile gives each side of a page its own count.
[[gnu::noinline]] bool ViewPage(Env& e, size_t k, bool forward) {
  e.view->Reset(e.positions[k % e.positions.size()]);
  for (int i = 0; i <= kPage; ++i) {
    if ((forward ? e.cursor->ReadNext() : e.cursor->ReadPrevious()) != kit::SevBenign) return false;
  }
  return true;
}

// The columns the list's view reads: the projected fields and every key's.
std::string RawColumns() {
  std::string s = "id,ver";
  for (int f : {PID::SORTNUMBER, PID::OLDONHAND, PID::NEWONHAND, PID::PARTNUMBER, PID::SKU, PID::DESCRIPTION,
                PID::VENDOR, PID::DEPARTMENT, PID::USERDEF, PID::SCANNED}) {
    s += ",f" + std::to_string(f);
  }
  return s;
}

sqlite3_stmt* RawStatement(sqlite3* db, bool forward) {
  std::string sql = "SELECT " + RawColumns() + " FROM records INDEXED BY key2 WHERE " +
                    (forward ? "f7 COLLATE NOCASE >= ?1 AND (f7 COLLATE NOCASE > ?1 OR id >= ?2) "
                               "ORDER BY f7 COLLATE NOCASE ASC, id ASC"
                             : "f7 COLLATE NOCASE <= ?1 AND (f7 COLLATE NOCASE < ?1 OR id <= ?2) "
                               "ORDER BY f7 COLLATE NOCASE DESC, id DESC") +
                    " LIMIT 21";
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) std::abort();
  return s;
}

[[gnu::noinline]] bool RawPage(Env& e, sqlite3_stmt* s, size_t k, bool copies, std::string& text) {
  const auto& key = e.rawKeys[k % e.rawKeys.size()];
  sqlite3_reset(s);
  sqlite3_bind_text(s, 1, key.first.data(), static_cast<int>(key.first.size()), SQLITE_STATIC);
  sqlite3_bind_int64(s, 2, key.second);
  int rows = 0;
  text.clear();
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
      if (sqlite3_column_type(s, c) == SQLITE_INTEGER) {
        benchmark::DoNotOptimize(sqlite3_column_int64(s, c));
      } else if (copies) {
        const unsigned char* t = sqlite3_column_text(s, c);
        text.append(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, c)));
      } else {
        benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        benchmark::DoNotOptimize(sqlite3_column_bytes(s, c));
      }
    }
    ++rows;
  }
  benchmark::DoNotOptimize(text.data());
  return rows == kPage + 1;
}

using Clock = std::chrono::steady_clock;
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_ImportedPageRatio(benchmark::State& state) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  const bool forward = state.range(1) != 0;
  const bool copies = state.range(2) != 0;
  sqlite3_stmt* s = RawStatement(e.raw, forward);
  std::string text;
  double view = 0, raw = 0;
  size_t k = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool ok = ViewPage(e, k, forward);
    auto t1 = Clock::now();
    ok = RawPage(e, s, k++, copies, text) && ok;
    auto t2 = Clock::now();
    if (!ok) state.SkipWithError("short page");
    view += Micros(t1 - t0);
    raw += Micros(t2 - t1);
  }
  sqlite3_finalize(s);
  double n = static_cast<double>(state.iterations());
  state.counters["view_us"] = view / n;
  state.counters["raw_us"] = raw / n;
  state.counters["ratio"] = view / raw;
}
// One size after the other: each is imported and opened once.
BENCHMARK(BM_ImportedPageRatio)->ArgNames({"n", "forward", "copies"})->Apply([](benchmark::internal::Benchmark* b) {
  for (int n : {1000, 100000, 1000000}) {
    for (int forward : {1, 0}) {
      for (int copies : {0, 1}) b->Args({n, forward, copies});
    }
  }
});

}  // namespace
