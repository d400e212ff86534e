// The keyed-file driver against the SQLite statements it stands for, at
// 1k, 100k and 1M records of the inventory file:
//   Page/Forward, Page/Backward  a page of 20 rows through a view in the
//                                case-insensitive SKU order as a list reads
//                                it: RESET to the row at the page's edge,
//                                which comes again first, then the page;
//                                the view projects the ten fields the
//                                inventory list shows
//   PageRatio/...                that page and the raw statement's in turn:
//                                the ratio view over raw, steady on a busy
//                                machine
//   RangePage/First, /Last       the first and the last page of a list
//                                range-limited on the case-insensitive
//                                vendor key, as the view cursor writes the
//                                limit (UPPER(PID:VENDOR) >= UPPER('V10') ...)
//   SkuRangeRatio/n/bounds/last  the first (last=0) or last page of a list
//                                range-limited on the case-insensitive SKU
//                                key, beside the unfiltered first page
//   LogWithASlowReader/ours      the log's size over saves while another
//                                program reads long, then lets go
//   GetByKey                     GET by the primary key
//   PutInTransaction             LOGOUT, one PUT, COMMIT
// Each BM_<x> has a BM_Raw<x> beside it: the bare SQLite statement with the
// same plan, reading the same columns.  The databases live in a temporary
// folder made for the run and removed after it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/pidetail.h"
#include "run_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/sql_value.h"
#include "runtime/storage/view.h"

namespace {

using namespace rt;

constexpr int kPage = 20;
// The fields the inventory list projects (SKU, description, on hand old and
// new, scanned, part number, vendor, department, sort number, user field).
constexpr int kListFields[] = {7, 8, 2, 3, 14, 6, 10, 11, 1, 12};
// A LimitRange on the vendor key as the view cursor writes it.
const char* kRangeFilter = "UPPER(PID:VENDOR) >= UPPER('V10') AND UPPER(PID:VENDOR) <= UPPER('V19')";
constexpr int kPositions = 64;  // spread over the file; the bench cycles through them
const std::string& RunFolder() { return bench::RunFolder("rud-storage-bench"); }

bool Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Fills the empty file that the driver made: the rows go in as the driver
// would store them (each field through FieldToSql), with the keys dropped
// during the load and made again after, so a million rows take seconds.
void Fill(File& f, const std::string& dbPath, int n, const std::function<void(File&, int)>& row) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::vector<std::pair<std::string, std::string>> indexes;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1, &s,
                     nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
  }
  sqlite3_finalize(s);
  for (const auto& ix : indexes) Exec(db, "DROP INDEX " + ix.first);
  const RecordLayout& layout = f.Decl().Layout();
  std::string sql = "INSERT INTO records(ver";
  for (int i = 1; i <= layout.FieldCount(); ++i) sql += ",f" + std::to_string(i);
  sql += ") VALUES(1";
  for (int i = 1; i <= layout.FieldCount(); ++i) sql += ",?" + std::to_string(i);
  sql += ")";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  Exec(db, "BEGIN");
  for (int i = 1; i <= n; ++i) {
    f.Clear();
    row(f, i);
    sqlite3_reset(s);
    for (int c = 1; c <= layout.FieldCount(); ++c) {
      SqlValue v = FieldToSql(f.Record(), *layout.Field(c));
      if (std::holds_alternative<int64_t>(v)) {
        sqlite3_bind_int64(s, c, std::get<int64_t>(v));
      } else if (std::holds_alternative<std::string>(v)) {
        const auto& t = std::get<std::string>(v);
        sqlite3_bind_text(s, c, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(s, c);
      }
    }
    sqlite3_step(s);
  }
  sqlite3_finalize(s);
  Exec(db, "COMMIT");
  for (const auto& ix : indexes) Exec(db, ix.second);
  sqlite3_close(db);
}

// The program's own declaration of the record.
const RecordLayout& Layout() { return app::PIDetail().Layout(); }

struct Env {
  std::unique_ptr<FileDecl> decl;
  std::unique_ptr<View> view;
  std::unique_ptr<View> range;  // range-limited on the vendor key
  std::vector<std::string> positions;  // view positions
  std::vector<std::pair<std::string, int64_t>> rawKeys;  // (sku, id) of the same rows
  sqlite3* raw = nullptr;
  int n = 0;
};

std::string Sku(int i) {
  // Mixed case so the no-case order matters; unique enough to spread.
  static const char* kHead[] = {"ab", "Cd", "EF", "gh", "Ij", "kL"};
  return std::string(kHead[i % 6]) + std::to_string((i * 7919) % 1000003);
}

Env& Prepare(int n) {
  static std::map<int, std::unique_ptr<Env>> envs;
  auto& slot = envs[n];
  if (slot) return *slot;
  slot = std::make_unique<Env>();
  Env& e = *slot;
  e.n = n;
  std::string path = RunFolder() + "/pid" + std::to_string(n);
  e.decl = std::make_unique<FileDecl>("PIDetail", "PID", path, Layout());
  e.decl->AddKey({"PID:PISORTKEY", {{1, true}}, true, false, true});
  e.decl->AddKey({"PID:PISKUKEY", {{7, true}}, true, true, false});
  e.decl->AddKey({"PID:PIVENDNUMKEY", {{10, true}}, true, true, false});
  e.decl->AddKey({"PID:PIPARTKEY", {{6, true}}, true, true, false});
  e.decl->AddKey({"PID:PIUSERKEY", {{12, true}}, true, true, false});
  e.decl->AddKey({"PID:PIDEPTKEY", {{11, true}}, true, true, false});
  File& f = e.decl->Instance();
  if (f.Create() != 0) std::abort();
  Fill(f, path + ".sqlite", n, [](File& r, int i) {
    r.Field(1).SetText(std::to_string(i));
    r.Field(2).SetText("12.5");
    r.Field(6).SetText("P" + std::to_string(i % 5000));
    r.Field(7).SetText(Sku(i));
    r.Field(8).SetText("inventory line " + std::to_string(i));
    r.Field(9).SetText("3.125");
    r.Field(10).SetText("V" + std::to_string((i * 7) % 97));
    r.Field(11).SetText(std::to_string(i % 40));
    r.Field(12).SetText("U" + std::to_string(i % 9));
    r.Field(13).SetText("9.99");
  });
  if (f.Open() != 0) std::abort();
  e.range = std::make_unique<View>(f);
  e.range->SetOrder("UPPER(PID:VENDOR)");
  e.range->SetFilter(kRangeFilter);
  e.range->Open();
  e.range->Buffer(kPage);
  e.view = std::make_unique<View>(f);
  for (int field : kListFields) e.view->Project(field);
  e.view->SetOrder("UPPER(PID:SKU)");
  e.view->Open();
  e.view->Buffer(kPage);  // as a browse list sets up its view
  // Positions spread evenly over the order.
  e.view->Set();
  int step = std::max(1, n / kPositions);
  for (int i = 0; e.view->Next() == 0; ++i) {
    bool inside = i >= kPage && i < n - kPage;  // a whole page either way
    if (inside && i % step == step / 2 && static_cast<int>(e.positions.size()) < kPositions) {
      e.positions.push_back(e.view->Position());
      auto sku = f.Field(7).Text();
      while (!sku.empty() && sku.back() == ' ') sku.pop_back();
      e.rawKeys.emplace_back(sku, 0);
    }
    if (static_cast<int>(e.positions.size()) == kPositions) break;
  }
  // The raw side's row ids for the same rows.
  sqlite3_open_v2((path + ".sqlite").c_str(), &e.raw, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(e.raw, 5000);
  // The settings the driver gives its connections.
  sqlite3_exec(e.raw, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
  sqlite3_exec(e.raw, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  for (size_t i = 0; i < e.positions.size(); ++i) {
    f.GetAt(e.positions[i]);
    std::string p = f.Position();
    e.rawKeys[i].second = std::stoll(p.substr(p.find(';') + 1));
  }
  return e;
}

std::string Columns() {
  std::string s = "id,ver";
  for (int i = 1; i <= 14; ++i) s += ",f" + std::to_string(i);
  return s;
}

// What the projecting view needs of a row.
std::string ListColumns() {
  std::string s = "id,ver";
  for (int i : kListFields) s += ",f" + std::to_string(i);
  return s;
}

// Reads every column of the row.
void ConsumeRow(sqlite3_stmt* s) {
  for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
    if (sqlite3_column_type(s, c) == SQLITE_INTEGER) {
      benchmark::DoNotOptimize(sqlite3_column_int64(s, c));
    } else {
      benchmark::DoNotOptimize(sqlite3_column_blob(s, c));
      benchmark::DoNotOptimize(sqlite3_column_bytes(s, c));
    }
  }
}

// One page through the view from the edge at position k: the edge row and
// the page's rows.
bool ViewPage(Env& e, size_t k, bool forward) {
  e.view->Reset(e.positions[k % e.positions.size()]);
  for (int i = 0; i <= kPage; ++i) {
    if ((forward ? e.view->Next() : e.view->Previous()) != 0) return false;
  }
  return true;
}

// The raw keyset statement for the same page.
sqlite3_stmt* RawPageStatement(Env& e, bool forward) {
  std::string sql = "SELECT " + ListColumns() + " FROM records INDEXED BY key2 WHERE " +
                    (forward ? "f7 COLLATE NOCASE >= ?1 AND (f7 COLLATE NOCASE > ?1 OR id >= ?2) "
                               "ORDER BY f7 COLLATE NOCASE ASC, id ASC"
                             : "f7 COLLATE NOCASE <= ?1 AND (f7 COLLATE NOCASE < ?1 OR id <= ?2) "
                               "ORDER BY f7 COLLATE NOCASE DESC, id DESC") +
                    " LIMIT 21";
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(e.raw, sql.c_str(), -1, &s, nullptr);
  return s;
}

bool RawPageRun(Env& e, sqlite3_stmt* s, size_t k) {
  const auto& key = e.rawKeys[k % e.rawKeys.size()];
  sqlite3_reset(s);
  sqlite3_bind_text(s, 1, key.first.data(), static_cast<int>(key.first.size()), SQLITE_STATIC);
  sqlite3_bind_int64(s, 2, key.second);
  int rows = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    ConsumeRow(s);
    ++rows;
  }
  return rows == kPage + 1;
}

void Page(benchmark::State& state, bool forward) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  size_t k = 0;
  for (auto _ : state) {
    if (!ViewPage(e, k++, forward)) state.SkipWithError("short page");
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}

void RawPage(benchmark::State& state, bool forward) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  sqlite3_stmt* s = RawPageStatement(e, forward);
  size_t k = 0;
  for (auto _ : state) {
    if (!RawPageRun(e, s, k++)) state.SkipWithError("short page");
  }
  sqlite3_finalize(s);
  state.SetItemsProcessed(state.iterations() * kPage);
}

using Clock = std::chrono::steady_clock;
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The same two in turn, page by page, each timed on its own: whatever else
// the machine does slows both alike, so `ratio` (view over raw) holds
// still where the two separate benchmarks move by a fifth from run to run.
void PageRatio(benchmark::State& state, bool forward) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  sqlite3_stmt* s = RawPageStatement(e, forward);
  double view = 0, raw = 0;
  size_t k = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool ok = ViewPage(e, k, forward);
    auto t1 = Clock::now();
    ok = RawPageRun(e, s, k++) && ok;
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

void BM_PageForward(benchmark::State& s) { Page(s, true); }
void BM_RawPageForward(benchmark::State& s) { RawPage(s, true); }
void BM_PageBackward(benchmark::State& s) { Page(s, false); }
void BM_RawPageBackward(benchmark::State& s) { RawPage(s, false); }
void BM_PageRatioForward(benchmark::State& s) { PageRatio(s, true); }
void BM_PageRatioBackward(benchmark::State& s) { PageRatio(s, false); }

void RangePage(benchmark::State& state, bool last) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    e.range->Set();
    for (int i = 0; i < kPage; ++i) {
      if ((last ? e.range->Previous() : e.range->Next()) != 0) state.SkipWithError("short page");
    }
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}

void RawRangePage(benchmark::State& state, bool last) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  std::string sql = "SELECT " + Columns() +
                    " FROM records INDEXED BY key3 WHERE f10 COLLATE NOCASE BETWEEN 'V10' AND 'V19' ORDER BY "
                    "f10 COLLATE NOCASE " + (last ? "DESC, id DESC" : "ASC, id ASC") + " LIMIT 20";
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(e.raw, sql.c_str(), -1, &s, nullptr);
  for (auto _ : state) {
    sqlite3_reset(s);
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      ConsumeRow(s);
      ++rows;
    }
    if (rows != kPage) state.SkipWithError("short page");
  }
  sqlite3_finalize(s);
  state.SetItemsProcessed(state.iterations() * kPage);
}

void BM_RangePageFirst(benchmark::State& s) { RangePage(s, false); }
void BM_RangePageLast(benchmark::State& s) { RangePage(s, true); }
void BM_RawRangePageFirst(benchmark::State& s) { RawRangePage(s, false); }
void BM_RawRangePageLast(benchmark::State& s) { RawRangePage(s, true); }

// Range limits on the case-insensitive SKU key beside the unfiltered
// first page in the same order, page by page in turn (`ratio` is range
// over unfiltered): bounds with a short common beginning, a long one, and
// bounds that differ in their first character.
const char* const kSkuRanges[][2] = {
    {"AB100000", "AB200000"},  // short: "AB", then the whole number
    {"AB12000", "AB12999"},    // long: "AB12" and the same length
    {"AB", "CD200000"},        // differ in the first character
    {"AB500000", "CD200000"},  // the same, with letters after the parting
};

View& SkuRangeView(Env& e, int which) {
  static std::map<std::pair<int, int>, std::unique_ptr<View>> views;
  auto& v = views[{e.n, which}];
  if (v) return *v;
  v = std::make_unique<View>(e.decl->Instance());
  for (int field : kListFields) v->Project(field);
  v->SetOrder("UPPER(PID:SKU)");
  v->SetFilter(std::string("UPPER(PID:SKU) >= UPPER('") + kSkuRanges[which][0] + "') AND UPPER(PID:SKU) <= UPPER('" +
               kSkuRanges[which][1] + "')");
  v->Open();
  v->Buffer(kPage);
  return *v;
}

bool EndPage(View& v, bool last) {
  v.Set();
  for (int i = 0; i < kPage; ++i) {
    if ((last ? v.Previous() : v.Next()) != 0) return false;
  }
  return true;
}

void BM_SkuRangeRatio(benchmark::State& state) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  View& range = SkuRangeView(e, static_cast<int>(state.range(1)));
  bool last = state.range(2) != 0;
  double ranged = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool ok = EndPage(range, last);
    auto t1 = Clock::now();
    ok = EndPage(*e.view, false) && ok;
    auto t2 = Clock::now();
    if (!ok) state.SkipWithError("short page");
    ranged += Micros(t1 - t0);
    plain += Micros(t2 - t1);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["range_us"] = ranged / n;
  state.counters["first_page_us"] = plain / n;
  state.counters["ratio"] = ranged / plain;
}

// The log beside the file over a long run of saves while another program
// reads in one long transaction for the first half (a backup, a report of
// a million lines), then lets go: the driver's saves (ours=1) beside the
// same updates through a bare connection with SQLite's defaults (ours=0).
// peak_log_mb is the largest the log grew, end_log_mb what is left at the
// end, both in megabytes.
long long LogBytes(const std::string& db) {
  struct stat st;
  return ::stat((db + "-wal").c_str(), &st) == 0 ? st.st_size : 0;
}

void BM_LogWithASlowReader(benchmark::State& state) {
  Env& e = Prepare(100000);
  const bool ours = state.range(0) != 0;
  const std::string db = RunFolder() + "/pid100000.sqlite";
  File& f = e.decl->Instance();
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(e.raw, "UPDATE records SET f8 = ?1 WHERE id = ?2", -1, &update, nullptr);
  double peak = 0, end = 0;
  for (auto _ : state) {
    sqlite3* reader = nullptr;
    sqlite3_open_v2(db.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM records", nullptr, nullptr, nullptr);
    auto start = Clock::now();
    bool reading = true;
    for (int i = 0; Clock::now() - start < std::chrono::seconds(6); ++i) {
      if (reading && Clock::now() - start > std::chrono::seconds(3)) {
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        reading = false;
      }
      std::string text = "changed " + std::to_string(i);
      if (ours) {
        f.GetAt(e.positions[i % e.positions.size()]);
        f.Field(8).SetText(text);
        if (f.Put() != 0) state.SkipWithError("the save failed");
      } else {
        sqlite3_reset(update);
        sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, e.rawKeys[i % e.rawKeys.size()].second);
        sqlite3_step(update);
      }
      if (i % 64 == 0) peak = std::max(peak, LogBytes(db) / 1e6);
    }
    end = LogBytes(db) / 1e6;
  }
  sqlite3_finalize(update);
  state.counters["peak_log_mb"] = peak;
  state.counters["end_log_mb"] = end;
}
BENCHMARK(BM_LogWithASlowReader)->ArgName("ours")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_GetByKey(benchmark::State& state) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  File& f = e.decl->Instance();
  int64_t i = 0;
  for (auto _ : state) {
    f.Field(1).SetText(std::to_string(1 + (i++ * 7919) % e.n));
    if (f.Get(1) != 0) state.SkipWithError("missing");
  }
}

void BM_RawGetByKey(benchmark::State& state) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  std::string sql = "SELECT " + Columns() + " FROM records INDEXED BY key1 WHERE f1 = ?1 ORDER BY f1 ASC, id LIMIT 1";
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(e.raw, sql.c_str(), -1, &s, nullptr);
  int64_t i = 0;
  for (auto _ : state) {
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, 1 + (i++ * 7919) % e.n);
    if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("missing");
    ConsumeRow(s);
  }
  sqlite3_finalize(s);
}

void BM_PutInTransaction(benchmark::State& state) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  File& f = e.decl->Instance();
  f.Field(1).SetText(std::to_string(e.n / 2));
  if (f.Get(1) != 0) state.SkipWithError("missing");
  int64_t q = 0;
  for (auto _ : state) {
    Logout(1, {&f});
    f.Field(3).SetText(std::to_string(q++ % 1000));
    if (f.Put() != 0) state.SkipWithError(FileErrorTextNow().c_str());
    Commit();
  }
}

void BM_RawPutInTransaction(benchmark::State& state) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  std::string sql = "UPDATE records SET ver = ver + 1";
  for (int i = 1; i <= 14; ++i) sql += ",f" + std::to_string(i) + " = ?" + std::to_string(i + 2);
  sql += " WHERE id = ?1 RETURNING ver";
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(e.raw, sql.c_str(), -1, &s, nullptr);
  // The values of one row, as the driver would bind them.
  sqlite3_stmt* row = nullptr;
  sqlite3_prepare_v2(e.raw, ("SELECT " + Columns() + " FROM records WHERE f1 = ?1").c_str(), -1, &row, nullptr);
  sqlite3_bind_int64(row, 1, e.n / 2 + 1);
  sqlite3_step(row);
  int64_t id = sqlite3_column_int64(row, 0);
  std::vector<std::string> text(16);
  std::vector<int64_t> num(16);
  std::vector<bool> isText(16);
  for (int c = 2; c < 16; ++c) {
    isText[c] = sqlite3_column_type(row, c) == SQLITE_TEXT;
    if (isText[c]) text[c] = reinterpret_cast<const char*>(sqlite3_column_text(row, c));
    else num[c] = sqlite3_column_int64(row, c);
  }
  sqlite3_finalize(row);
  int64_t q = 0;
  for (auto _ : state) {
    sqlite3_exec(e.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, id);
    for (int c = 2; c < 16; ++c) {
      if (isText[c]) sqlite3_bind_text(s, c + 1, text[c].data(), static_cast<int>(text[c].size()), SQLITE_TRANSIENT);
      else sqlite3_bind_int64(s, c + 1, c == 4 ? (q++ % 1000) * 100 : num[c]);
    }
    while (sqlite3_step(s) == SQLITE_ROW) {}
    sqlite3_exec(e.raw, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(s);
}

#define SIZES Arg(1000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_PageForward)->SIZES;
BENCHMARK(BM_RawPageForward)->SIZES;
BENCHMARK(BM_PageBackward)->SIZES;
BENCHMARK(BM_RawPageBackward)->SIZES;
BENCHMARK(BM_PageRatioForward)->SIZES;
BENCHMARK(BM_PageRatioBackward)->SIZES;
BENCHMARK(BM_RangePageFirst)->SIZES;
BENCHMARK(BM_RawRangePageFirst)->SIZES;
BENCHMARK(BM_RangePageLast)->SIZES;
BENCHMARK(BM_RawRangePageLast)->SIZES;
BENCHMARK(BM_SkuRangeRatio)
    ->ArgNames({"n", "bounds", "last"})
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2, 3}, {0, 1}});
BENCHMARK(BM_GetByKey)->SIZES;
BENCHMARK(BM_RawGetByKey)->SIZES;
BENCHMARK(BM_PutInTransaction)->SIZES;
BENCHMARK(BM_RawPutInTransaction)->SIZES;

}  // namespace
