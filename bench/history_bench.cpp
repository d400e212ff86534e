// The count history against what it is measured by:
//   Save                      one line rewritten through its relation object
//                             with its transaction, with the history entry
//                             PIDetailRelations writes (entry_us), and
//                             through a plain relation object on a copy of
//                             the file that has no history (plain_us);
//                             timed in turn, save by save, so the ratio
//                             holds on a busy machine (ratio).  note_us is
//                             what every counted save does besides its
//                             entry, history or not (the line's review
//                             status looked up); ratio_noted sets the save
//                             with its entry beside plain + note
//   RawSave (SQLite)          the same save in SQLite's own statements on
//                             the files the program made: the line alone,
//                             the line and its entry on two databases (as
//                             the program keeps them) and on one
//   Page/oldest:0, :1         a page of 20 entries in the Count History
//                             window's order (newest first) at its start and
//                             at its end
//   HistoryCsv, ExportCsv     `history` of the entries and `export` of the
//                             lines, each to nowhere (entries or lines a
//                             second)
// A million lines and a million entries, loaded once per run (about 15 s
// on SQLite); RUD_HISTORY_BENCH_SIZE=N takes N of each.  SQLite by
// default; under tools/with-postgres (RUD_TEST_DATABASE set) on the server.
// The goals: Save ratio at most 1.3; Page/oldest as Page/newest;
// HistoryCsv at ExportCsv's rate.
//
// Measured here (Release, 15 cores shared with other builds, load 10-30):
// SQLite, 1M: Save 155-221 us with its entry beside 76-122 us without,
// 1.8-2.0x (note 3.6 us); RawSave 1.85-1.89x on two databases, 1.88-1.97x
// on one.  The goal of 1.3x is below what SQLite itself takes: the line's
// update writes 8 pages to the log (its row and, as every column is set,
// each of its 6 keys), the entry 5 more (its row and 4 keys), and the
// log's writes and checkpoints are most of a save; a second BEGIN/COMMIT
// costs about 5 us, so one database for both would not be faster.
// Page/oldest 29.5-29.8 us beside Page/newest 31.5-31.9 us (CPU);
// HistoryCsv 807-849k entries/s beside ExportCsv 829-869k lines/s
// (0.93-1.02).
// Server, 100k: Save 128-130 us beside 72-75 us (1.74-1.78x): five round
// trips beside three (BEGIN, the line, the review note, the entry
// numbered in its own statement, COMMIT); beside the same save without
// its entry (the review note kept) 1.42-1.44x.  HistoryCsv 589-605k
// entries/s beside ExportCsv 595-597k.  Server, 1M: Page 111 us newest,
// 165 us oldest (wall; it was 5.5 ms at both ends while the newest-first
// order still bound the row id); HistoryCsv 361k beside ExportCsv 419k
// (0.86, load 20).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/tools/count_data.h"
#include "app/tools/history_command.h"
#include "count_lines_file.h"
#include "data/file_access.h"
#include "data/relation_links.h"
#include "data/transaction.h"
#include "dictionary/count_history_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "dictionary/review_status_access.h"
#include "runtime/core/system.h"
#include "runtime/storage/bulk_load.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file.h"
#include "runtime/storage/table_columns.h"
#include "runtime/storage/view.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kEntries = 1000000;

// RUD_HISTORY_BENCH_SIZE=N: N lines and N entries in place of a million
// (a quick look, or a profile of the save alone).
int Size(int otherwise) {
  const char* n = std::getenv("RUD_HISTORY_BENCH_SIZE");
  return n && std::atoi(n) > 0 ? std::atoi(n) : otherwise;
}
int Lines() { return Size(kLines); }
int Entries() { return Size(kEntries); }
constexpr int kPage = 20;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A copy of PIDetail under another name, with a plain FileAccess and
// RelationLinks: the save without a history to write.
struct PlainLines {
  rt::FileDecl decl{"PlainLines", "PLN", "PLAINLINES", app::PIDetail().Layout()};
  kit::FileAccess access;
  kit::RelationLinks links;
  PlainLines() {
    for (int k = 1; k <= app::PIDetail().KeyCount(); ++k) decl.AddKey(*app::PIDetail().Key(k));
  }
  void Open(kit::ErrorReporter* errors) {
    rt::File& f = decl.Instance();
    f.Create();
    f.Open(0x42);
    rt::Logout(10, {&f});
    for (int i = 1; i <= 1000; ++i) {
      f.Clear();
      f.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(i));
      f.Field(PID::SKU).SetText("SKU-" + std::to_string(i));
      f.Add();
    }
    rt::Commit();
    f.Close();
    access.BUFFER = kit::RecordRef{f.Record(), &decl.Layout(), f.RecordSize()};
    access.FILENAMEVALUE = "PlainLines";
    access.ERRORS = errors;
    access.FILE = &f;
    access.Prepare();
    access.Setup(&f, errors);
    for (int k = 1; k <= decl.KeyCount(); ++k) access.DeclareKey(k, decl.Key(k)->label, 0);
    links.Setup(&access, true);
    access.OpenFile();
  }
};

kit::ErrorReporter& Errors() {
  static kit::ThreadErrorStatus status;
  static kit::ErrorReporter reporter;
  static bool ready = [] {
    reporter.Setup(&status);
    reporter.EnterProcedure("Bench");
    return true;
  }();
  (void)ready;
  return reporter;
}

// The count lines and their history, made on first use.
void Ready() {
  static bool ready = [] {
    if (const char* d = std::getenv("RUD_TEST_DATABASE")) rt::UseDatabase(d);
    bench::MakeCountLines("rud-history-bench", Lines(),
                          [](rt::File& f, int) { f.Field(PID::NEWONHAND).SetText("12.50"); });
    // The history: as a million saves would leave it, loaded in one go
    // (written entry by entry, a million take longer than a run may).
    rt::File& h = app::CountHistory().Instance();
    h.Create();
    std::unique_ptr<rt::BulkLoad> load;
    if (rt::BulkLoad::Start(h, &load) != 0) std::abort();
    const std::string station = rt::HostName(), user = rt::LoginName();
    const int64_t start = rt::UtcMilliseconds() - int64_t{Entries()} * 1000;
    for (int i = 1; i <= Entries(); ++i) {
      app::HistoryEntry e;
      e.sequence = i;
      e.time = rt::IsoUtc(start + int64_t{i} * 1000);
      e.station = station;
      e.user = user;
      e.action = i % 3 == 0 ? app::kHistoryEdit : app::kHistoryScan;
      e.sortNumber = static_cast<int32_t>(int64_t{i} * 7919 % Lines()) + 1;
      e.sku = "SKU-" + std::to_string(int64_t{e.sortNumber} * 7919 % Lines());
      e.oldOnHand = rt::Decimal::FromInt(i % 50);
      e.newOnHand = rt::Decimal::FromInt(i % 50 + 1);
      e.change = "SKU-1 +1";
      e.lineBefore = i;
      e.lineAfter = i + 1;
      h.Clear();
      app::PutHistoryEntry(h, e);
      if (load->Add() != 0) std::abort();
    }
    if (load->Finish() != 0) std::abort();
    load.reset();
    Errors();
    bench::OpenDictionaryForBench();
    app::PIDetailRelations()->OpenAll(false);
    return true;
  }();
  (void)ready;
}

PlainLines& Plain() {
  static PlainLines* p = [] {
    Ready();
    auto* lines = new PlainLines;
    lines->Open(&Errors());
    return lines;
  }();
  return *p;
}

void Position(kit::FileAccess& a, kit::RelationLinks& links, int sort) {
  a.BufferField(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sort));
  a.GetByKey(PID::PISORTKEY);
  links.RememberLinks();
}

void BM_Save(benchmark::State& state) {
  Ready();
  PlainLines& plain = Plain();
  app::PIDetailFileAccess& a = *app::PIDetailAccess();
  app::PIDetailRelationLinks& links = *app::PIDetailRelations();
  Position(a, links, Lines() / 2);
  Position(plain.access, plain.links, 500);
  using Clock = std::chrono::steady_clock;
  double entry = 0, bare = 0, note = 0;
  int64_t n = 0;
  for (auto _ : state) {
    ++n;
    auto t0 = Clock::now();
    a.BufferField(PID::NEWONHAND).SetNumber(rt::Decimal::FromInt(n % 1000));
    if (links.UpdateWithChildren(false) != kit::SevBenign) state.SkipWithError("save with entry failed");
    auto t1 = Clock::now();
    plain.access.BufferField(PID::NEWONHAND).SetNumber(rt::Decimal::FromInt(n % 1000));
    if (plain.links.UpdateWithChildren(false) != kit::SevBenign) state.SkipWithError("plain save failed");
    auto t2 = Clock::now();
    // What every counted save does besides its entry, history or not: the
    // line's review status is looked up (a recount becomes "Recounted").
    if (app::NoteLineCounted(Lines() / 2) != kit::SevBenign) state.SkipWithError("review note failed");
    auto t3 = Clock::now();
    entry += std::chrono::duration<double, std::micro>(t1 - t0).count();
    bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
    note += std::chrono::duration<double, std::micro>(t3 - t2).count();
  }
  state.counters["entry_us"] = entry / static_cast<double>(n);
  state.counters["plain_us"] = bare / static_cast<double>(n);
  state.counters["ratio"] = bare > 0 ? entry / bare : 0;
  // Beside the same save without its entry: the plain save and the note.
  state.counters["note_us"] = note / static_cast<double>(n);
  state.counters["ratio_noted"] = bare + note > 0 ? entry / (bare + note) : 0;
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same save through SQLite alone, on the files the program made: the
// line's row rewritten whole as the driver rewrites it (every column, so
// every key of the line is written again), in its own transaction; with
// its entry, the history's next number read and the entry added, in a
// transaction on the history's database around the line's (as the program
// does: two databases, two commits), and on one database holding both (a
// copy of the two, made once), one commit.  What the engine costs at the
// least, beside which the program's own ratio is read.
class RawFiles {
 public:
  RawFiles() {
    const std::string& dir = bench::RunFolder("rud-history-bench");
    lines_ = Connect(dir + "/PIDETAIL.sqlite");
    history_ = Connect(dir + "/CNTHIST.sqlite");
    // One database with both, under other table and key names.
    one_ = Connect(dir + "/BOTH.sqlite");
    Exec(one_, "ATTACH DATABASE '" + dir + "/PIDETAIL.sqlite' AS l; ATTACH DATABASE '" + dir + "/CNTHIST.sqlite' AS h");
    Copy("l", "lines");
    Copy("h", "entries");
    Exec(one_, "DETACH DATABASE l; DETACH DATABASE h");
    lineUpdate_ = Prepare(lines_, UpdateSql("records"));
    bothUpdate_ = Prepare(one_, UpdateSql("lines"));
    historyLast_ = Prepare(history_, "SELECT max(f1) FROM records");
    bothLast_ = Prepare(one_, "SELECT max(f1) FROM entries");
    historyAdd_ = Prepare(history_, InsertSql("records"));
    bothAdd_ = Prepare(one_, InsertSql("entries"));
    // The line's row and an entry as stored, to write again.
    sqlite3_stmt* row = Prepare(lines_, "SELECT " + rt::SelectList(app::PIDetail()) + " FROM records WHERE f1 = " +
                                            std::to_string(Lines() / 2));
    if (sqlite3_step(row) != SQLITE_ROW) std::abort();
    lineId_ = sqlite3_column_int64(row, 0);
    for (int c = 2; c < sqlite3_column_count(row); ++c) line_.push_back(Text(row, c));
    sqlite3_finalize(row);
    sqlite3_stmt* entry = Prepare(history_, "SELECT " + rt::SelectList(app::CountHistory()) + " FROM records ORDER BY id DESC LIMIT 1");
    if (sqlite3_step(entry) != SQLITE_ROW) std::abort();
    for (int c = 2; c < sqlite3_column_count(entry); ++c) entry_.push_back(Text(entry, c));
    sqlite3_finalize(entry);
  }

  void Plain(int64_t n) {
    Exec(lines_, "BEGIN IMMEDIATE");
    Update(lineUpdate_, n);
    Exec(lines_, "COMMIT");
  }
  void TwoDatabases(int64_t n) {
    Exec(history_, "BEGIN IMMEDIATE");
    Exec(lines_, "BEGIN IMMEDIATE");
    Update(lineUpdate_, n);
    Add(historyLast_, historyAdd_);
    Exec(history_, "COMMIT");
    Exec(lines_, "COMMIT");
  }
  void OneDatabase(int64_t n) {
    Exec(one_, "BEGIN IMMEDIATE");
    Update(bothUpdate_, n);
    Add(bothLast_, bothAdd_);
    Exec(one_, "COMMIT");
  }

 private:
  struct Value {
    bool number;
    int64_t i;
    std::string t;
  };
  static Value Text(sqlite3_stmt* s, int c) {
    if (sqlite3_column_type(s, c) == SQLITE_INTEGER) return {true, sqlite3_column_int64(s, c), {}};
    const unsigned char* t = sqlite3_column_text(s, c);
    return {false, 0, t ? reinterpret_cast<const char*>(t) : ""};
  }
  static sqlite3* Connect(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) std::abort();
    sqlite3_busy_timeout(db, 5000);
    Exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16384");
    return db;
  }
  static void Exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  static sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) std::abort();
    return s;
  }
  // The table and its keys, named for this database, then the rows.
  void Copy(const std::string& from, const std::string& table) {
    sqlite3_stmt* schema = Prepare(one_, "SELECT sql FROM " + from + ".sqlite_master WHERE sql IS NOT NULL ORDER BY type = 'index'");
    std::vector<std::string> made;
    while (sqlite3_step(schema) == SQLITE_ROW) made.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)));
    sqlite3_finalize(schema);
    for (std::string sql : made) {
      for (auto [was, now] : {std::pair<std::string, std::string>{"TABLE records", "TABLE " + table},
                              {"ON records", "ON " + table}, {"INDEX key", "INDEX " + table + "_key"}}) {
        if (size_t at = sql.find(was); at != std::string::npos) sql.replace(at, was.size(), now);
      }
      Exec(one_, sql);
    }
    Exec(one_, "INSERT INTO " + table + " SELECT * FROM " + from + ".records");
  }
  static std::string UpdateSql(const std::string& table) {
    std::string sql = "UPDATE " + table + " SET ver = ver + 1";
    for (int i = 1; i <= app::PIDetail().Layout().FieldCount(); ++i) {
      sql.append(",").append(rt::FieldColumn(i)).append(" = ?").append(std::to_string(i + 1));
    }
    return sql + " WHERE id = ?1 RETURNING ver";
  }
  static std::string InsertSql(const std::string& table) {
    const int n = app::CountHistory().Layout().FieldCount();
    std::string sql = "INSERT INTO " + table + "(ver";
    for (int i = 1; i <= n; ++i) sql.append(",").append(rt::FieldColumn(i));
    sql += ") VALUES(1";
    for (int i = 1; i <= n; ++i) sql.append(",?").append(std::to_string(i));
    return sql + ")";
  }
  static void Bind(sqlite3_stmt* s, int at, const Value& v) {
    if (v.number) sqlite3_bind_int64(s, at, v.i);
    else sqlite3_bind_text(s, at, v.t.data(), static_cast<int>(v.t.size()), SQLITE_STATIC);
  }
  void Update(sqlite3_stmt* s, int64_t n) {
    sqlite3_bind_int64(s, 1, lineId_);
    for (size_t i = 0; i < line_.size(); ++i) {
      if (static_cast<int>(i) + 1 == PID::NEWONHAND) sqlite3_bind_int64(s, static_cast<int>(i) + 2, n % 1000 * 100);
      else Bind(s, static_cast<int>(i) + 2, line_[i]);
    }
    while (sqlite3_step(s) == SQLITE_ROW) {}
    sqlite3_reset(s);
  }
  void Add(sqlite3_stmt* last, sqlite3_stmt* add) {
    if (sqlite3_step(last) != SQLITE_ROW) std::abort();
    const int64_t next = sqlite3_column_int64(last, 0) + 1;
    sqlite3_reset(last);
    for (size_t i = 0; i < entry_.size(); ++i) {
      if (static_cast<int>(i) + 1 == HIS::SEQUENCE) sqlite3_bind_int64(add, 1, next);
      else Bind(add, static_cast<int>(i) + 1, entry_[i]);
    }
    if (sqlite3_step(add) != SQLITE_DONE) std::abort();
    sqlite3_reset(add);
  }

  sqlite3 *lines_, *history_, *one_;
  sqlite3_stmt *lineUpdate_, *bothUpdate_, *historyLast_, *bothLast_, *historyAdd_, *bothAdd_;
  int64_t lineId_ = 0;
  std::vector<Value> line_, entry_;
};

void BM_RawSave(benchmark::State& state) {
  Ready();
  if (rt::OnDatabaseServer()) {
    state.SkipWithError("the raw save is SQLite's");
    return;
  }
  static RawFiles* raw = new RawFiles;
  using Clock = std::chrono::steady_clock;
  double two = 0, one = 0, bare = 0;
  int64_t n = 0;
  for (auto _ : state) {
    ++n;
    auto t0 = Clock::now();
    raw->TwoDatabases(n);
    auto t1 = Clock::now();
    raw->OneDatabase(n);
    auto t2 = Clock::now();
    raw->Plain(n);
    auto t3 = Clock::now();
    two += std::chrono::duration<double, std::micro>(t1 - t0).count();
    one += std::chrono::duration<double, std::micro>(t2 - t1).count();
    bare += std::chrono::duration<double, std::micro>(t3 - t2).count();
  }
  state.counters["two_db_us"] = two / static_cast<double>(n);
  state.counters["one_db_us"] = one / static_cast<double>(n);
  state.counters["plain_us"] = bare / static_cast<double>(n);
  state.counters["two_db_ratio"] = bare > 0 ? two / bare : 0;
  state.counters["one_db_ratio"] = bare > 0 ? one / bare : 0;
}
BENCHMARK(BM_RawSave)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A page of the window's list: the view in its order, from the newest
// entry (the list's first page) or back from the oldest (its last).
void BM_Page(benchmark::State& state) {
  Ready();
  const bool oldest = state.range(0) != 0;
  rt::File& h = app::CountHistory().Instance();
  rt::View view(h);
  view.SetOrder("-HIS:SEQUENCE");
  view.Open();
  for (auto _ : state) {
    view.Set();
    for (int i = 0; i < kPage; ++i) {
      if ((oldest ? view.Previous() : view.Next()) != 0) state.SkipWithError("no page");
    }
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_Page)->ArgName("oldest")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HistoryCsv(benchmark::State& state) {
  Ready();
  NullBuffer nothing;
  std::ostream out(&nothing);
  int64_t n = 0;
  for (auto _ : state) {
    std::string error;
    n = app::tools::WriteHistoryCsv(*app::CountHistoryAccess(), {}, out, &error);
    if (n < 0) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HistoryCsv)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ExportCsv(benchmark::State& state) {
  Ready();
  NullBuffer nothing;
  std::ostream out(&nothing);
  int64_t n = 0;
  for (auto _ : state) {
    std::string error;
    n = app::tools::ExportCsv(*app::PIDetailAccess(), out, &error);
    if (n < 0) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
