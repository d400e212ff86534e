// The PostgreSQL keyed-file driver against the libpq statements it stands
// for; run under tools/with-postgres (it needs RUD_TEST_DATABASE):
//   Page/1000, Page/1000000   a page of 20 rows through a view in the
//                             case-insensitive SKU order after RESET to a
//                             position, at 1k and at 1M records
//   RawPage/...               the bare keyset statement for the same rows
//   SkuRangeRatio/bounds/last the first or last page of a range-limited
//                             list on the SKU key beside the unfiltered
//                             first page, at 1M records
//   QuantitySave              one record rewritten through the relation
//                             object with its transaction (UpdateWithChildren)
//   RawUpdate                 a bare UPDATE of that row in BEGIN/COMMIT
//   StationSave/1, /4, /16    saves at that many stations (processes) at
//                             once, each beside the bare statements it
//                             stands for, in turn (p50_ratio; see below)
//   Import                    1M records through File::AddBatch, batches of
//                             5000 in a transaction each (items/s counts CPU
//                             time: take 1M over the wall time)
//   BulkImport                1M records through BulkLoad, the import's path
//                             into an empty file (rows_per_s, wall time)
// The ratios to read: Page/1M beside RawPage/1M (within 2x) and beside
// Page/1k (within 1.5x); QuantitySave beside RawUpdate (within 1.5x);
// Import at least 50,000 rows/s.
// Measured here (Release, 15 shared cores at load 9-13, so times vary by a
// third between runs): Page/1M 85-129 us beside RawPage/1M 80-89 us
// (1.06-1.44x) and beside Page/1k 64-124 us (0.7-2.0x: the server's
// noise, RawPage/1M beside RawPage/1k moves as much); QuantitySave 135 us
// beside RawUpdate 102 us (1.32x); Import 1M rows in 20.3 s, 49k rows/s,
// where psql's COPY of the same rows into the same table and keys takes
// 18.8 s (53k rows/s): the server's own pace on this machine, keys and
// all.  BulkImport, the import's path into an empty file: 1M rows in 7.3 s,
// 138k rows/s (the program's own "import" of a 1M-line CSV on the server:
// 8.9 s, 112k rows/s).
// StationSave p50 beside the bare statements' (load 20-27): with the table
// lock every transaction took, 16 stations waited 5.3 ms a save; without
// it, and with each station's NOTIFY sent after its commit at most every
// 200 ms, 1 station 1.10x (237 us), 4 stations 1.09x (220 us), 16
// stations 1.26x (97 us beside 77 us).  With the NOTIFY still sent inside
// every transaction (the old trigger), 16 stations were 2.8x.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/file_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/bulk_load.h"
#include "runtime/storage/database.h"
#include "count_lines_file.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"
#include "runtime/storage/view.h"

namespace {

using namespace rt;

constexpr int kPage = 20;
constexpr int kPositions = 64;
constexpr int kBatch = 5000;

const std::string& Database() {
  static std::string db = [] {
    const char* d = std::getenv("RUD_TEST_DATABASE");
    if (!d) {
      std::fprintf(stderr, "postgres_bench: run under tools/with-postgres\n");
      std::exit(2);
    }
    UseDatabase(d);
    return std::string(d);
  }();
  return db;
}

std::string Sku(int i) {
  static const char* kHead[] = {"ab", "Cd", "EF", "gh", "Ij", "kL"};
  return std::string(kHead[i % 6]) + std::to_string((i * 7919) % 1000003);
}

std::unique_ptr<FileDecl> Decl(const std::string& table) {
  auto d = std::make_unique<FileDecl>("PIDetail", "PID", table, app::PIDetail().Layout());
  d->AddKey({"PID:PISORTKEY", {{1, true}}, true, false, true});
  d->AddKey({"PID:PISKUKEY", {{7, true}}, true, true, false});
  d->AddKey({"PID:PIVENDNUMKEY", {{10, true}}, true, true, false});
  d->AddKey({"PID:PIPARTKEY", {{6, true}}, true, true, false});
  d->AddKey({"PID:PIUSERKEY", {{12, true}}, true, true, false});
  d->AddKey({"PID:PIDEPTKEY", {{11, true}}, true, true, false});
  return d;
}

// Fills `f` with n records through AddBatch; false on any refusal.
bool Fill(File& f, int n) {
  std::vector<std::string> batch;
  std::vector<int> codes;
  for (int i = 1; i <= n; ++i) {
    f.Clear();
    f.Field(1).SetNumber(Decimal::FromInt(i));  // SetText takes at most six digits here
    f.Field(2).SetText("12.5");
    f.Field(6).SetText("P" + std::to_string(i % 5000));
    f.Field(7).SetText(Sku(i));
    f.Field(8).SetText("inventory line " + std::to_string(i));
    f.Field(9).SetText("3.125");
    f.Field(10).SetText("V" + std::to_string(i % 97));
    f.Field(11).SetText(std::to_string(i % 40));
    f.Field(12).SetText("U" + std::to_string(i % 9));
    f.Field(13).SetText("9.99");
    batch.push_back(f.Property(PropFileRecord));
    if (static_cast<int>(batch.size()) == kBatch || i == n) {
      if (Logout(60, {&f}) != 0 || f.AddBatch(batch, &codes) != 0 || Commit() != 0) return false;
      batch.clear();
    }
  }
  return true;
}

struct Env {
  std::unique_ptr<FileDecl> decl;
  std::unique_ptr<View> view;
  std::vector<std::string> positions;
  std::vector<std::pair<std::string, std::string>> rawKeys;  // (lower sku, id) of the same rows
  PGconn* raw = nullptr;
};

Env& Prepare(int n) {
  static std::map<int, std::unique_ptr<Env>> envs;
  auto& slot = envs[n];
  if (slot) return *slot;
  Database();
  slot = std::make_unique<Env>();
  Env& e = *slot;
  e.decl = Decl("page" + std::to_string(n));
  File& f = e.decl->Instance();
  if (f.Create() != 0 || f.Open() != 0 || !Fill(f, n)) {
    std::fprintf(stderr, "%s\n", std::string(FileErrorTextNow()).c_str());
    std::exit(1);
  }
  e.raw = PQconnectdb(Database().c_str());
  PQclear(PQexec(e.raw, ("VACUUM ANALYZE page" + std::to_string(n)).c_str()));
  e.view = std::make_unique<View>(f);
  e.view->SetOrder("UPPER(PID:SKU)");
  e.view->Open();
  e.view->Buffer(kPage);
  e.view->Set();
  int step = std::max(1, n / kPositions);
  for (int i = 0; e.view->Next() == 0; ++i) {
    bool inside = i >= kPage && i < n - kPage;
    if (inside && i % step == step / 2 && static_cast<int>(e.positions.size()) < kPositions) {
      e.positions.push_back(e.view->Position());
      std::string sku = f.Field(7).Text();
      while (!sku.empty() && sku.back() == ' ') sku.pop_back();
      for (char& c : sku) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string p = e.view->Position();
      size_t a = p.find(';') + 1;
      e.rawKeys.emplace_back(sku, p.substr(a, p.find(';', a) - a));
    }
    if (static_cast<int>(e.positions.size()) == kPositions) break;
  }
  return e;
}

void BM_Page(benchmark::State& state) {
  Env& e = Prepare(static_cast<int>(state.range(0)));
  size_t k = 0;
  for (auto _ : state) {
    e.view->Reset(e.positions[k++ % e.positions.size()]);
    for (int i = 0; i < kPage; ++i) {
      if (e.view->Next() != 0) state.SkipWithError("short page");
    }
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}

// Range limits on the case-insensitive SKU key beside the unfiltered
// first page in the same order, in turn (`ratio` is range over
// unfiltered): a short common beginning, a long one, bounds that differ in
// their first character, the same with letters after it.
const char* const kSkuRanges[][2] = {
    {"AB100000", "AB200000"}, {"AB12000", "AB12999"}, {"AB", "CD200000"}, {"AB500000", "CD200000"}};

bool EndPage(View& v, bool last) {
  v.Set();
  for (int i = 0; i < kPage; ++i) {
    if ((last ? v.Previous() : v.Next()) != 0) return false;
  }
  return true;
}

void BM_SkuRangeRatio(benchmark::State& state) {
  Env& e = Prepare(1000000);
  int which = static_cast<int>(state.range(0));
  bool last = state.range(1) != 0;
  View range(e.decl->Instance());
  range.SetOrder("UPPER(PID:SKU)");
  range.SetFilter(std::string("UPPER(PID:SKU) >= UPPER('") + kSkuRanges[which][0] +
                  "') AND UPPER(PID:SKU) <= UPPER('" + kSkuRanges[which][1] + "')");
  range.Open();
  range.Buffer(kPage);
  double ranged = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    bool ok = EndPage(range, last);
    auto t1 = std::chrono::steady_clock::now();
    ok = EndPage(*e.view, false) && ok;
    auto t2 = std::chrono::steady_clock::now();
    if (!ok) state.SkipWithError("short page");
    ranged += std::chrono::duration<double, std::micro>(t1 - t0).count();
    plain += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["range_us"] = ranged / n;
  state.counters["first_page_us"] = plain / n;
  state.counters["ratio"] = ranged / plain;
}
BENCHMARK(BM_SkuRangeRatio)->ArgNames({"bounds", "last"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

void BM_RawPage(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Env& e = Prepare(n);
  std::string cols = "id,ver";
  for (int i = 1; i <= 14; ++i) cols += ",f" + std::to_string(i);
  std::string sql = "SELECT " + cols + " FROM page" + std::to_string(n) +
                    " WHERE (lower(f7), id) >= ($1, $2) ORDER BY lower(f7), id LIMIT 20";
  PQclear(PQprepare(e.raw, "page", sql.c_str(), 2, nullptr));
  size_t k = 0;
  for (auto _ : state) {
    const auto& key = e.rawKeys[k++ % e.rawKeys.size()];
    const char* values[2] = {key.first.c_str(), key.second.c_str()};
    PGresult* r = PQexecPrepared(e.raw, "page", 2, values, nullptr, nullptr, 1);
    if (PQntuples(r) != kPage) state.SkipWithError("short page");
    for (int row = 0; row < PQntuples(r); ++row) {
      for (int c = 0; c < 16; ++c) benchmark::DoNotOptimize(PQgetvalue(r, row, c));
    }
    PQclear(r);
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}

// The dictionary's own file on the server, for the kit's save.
app::PIDetailFileAccess& Access() {
  static bool ready = [] {
    Database();
    File& f = app::PIDetail().Instance();
    if (f.Create() != 0 || f.Open(0x42) != 0 || !Fill(f, 100000)) std::exit(1);
    f.Close();
    bench::OpenDictionaryForBench();
    app::PIDetailAccess()->OpenFile();
    return true;
  }();
  (void)ready;
  return *app::PIDetailAccess();
}

void BM_QuantitySave(benchmark::State& state) {
  app::PIDetailFileAccess& a = Access();
  a.BufferField(PID::SORTNUMBER).SetNumber(Decimal::FromInt(50000));
  a.GetByKey(PID::PISORTKEY);
  app::PIDetailRelations()->RememberLinks();
  int64_t n = 0;
  for (auto _ : state) {
    a.BufferField(PID::NEWONHAND).SetNumber(Decimal::FromInt(++n % 1000));
    if (app::PIDetailRelations()->UpdateWithChildren(false) != kit::SevBenign) state.SkipWithError("update failed");
  }
}

void BM_RawUpdate(benchmark::State& state) {
  Access();
  PGconn* c = PQconnectdb(Database().c_str());
  std::string sql = "UPDATE \"PIDETAIL\" SET ver = ver + 1, f3 = $2 WHERE f1 = $1 RETURNING ver";
  PQclear(PQprepare(c, "save", sql.c_str(), 2, nullptr));
  int64_t n = 0;
  for (auto _ : state) {
    std::string q = std::to_string(++n % 1000 * 100);
    const char* values[2] = {"50000", q.c_str()};
    PQclear(PQexec(c, "BEGIN"));
    PGresult* r = PQexecPrepared(c, "save", 2, values, nullptr, nullptr, 1);
    if (PQntuples(r) != 1) state.SkipWithError("no row");
    PQclear(r);
    PQclear(PQexec(c, "COMMIT"));
  }
  PQfinish(c);
}

void BM_Import(benchmark::State& state) {
  Database();
  auto d = Decl("import1m");
  File& f = d->Instance();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    f.Close();
    f.Create();
    f.Open();
    state.ResumeTiming();
    if (!Fill(f, n)) state.SkipWithError(std::string(FileErrorTextNow()).c_str());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The import's own path into an empty file (BulkLoad: one transaction,
// rows by COPY, keys built at the end).
void BM_BulkImport(benchmark::State& state) {
  Database();
  auto d = Decl("bulk1m");
  File& f = d->Instance();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    f.Close();
    f.Create();
    state.ResumeTiming();
    std::unique_ptr<BulkLoad> load;
    if (BulkLoad::Start(f, &load) != 0) state.SkipWithError(std::string(FileErrorTextNow()).c_str());
    for (int i = 1; load && i <= n; ++i) {
      f.Clear();
      f.Field(1).SetNumber(Decimal::FromInt(i));
      f.Field(7).SetText(Sku(i));
      f.Field(8).SetText("inventory line " + std::to_string(i));
      f.Field(10).SetText("V" + std::to_string(i % 97));
      f.Field(11).SetText(std::to_string(i % 40));
      if (load->Add() != 0) state.SkipWithError("refused");
    }
    if (load && load->Finish() != 0) state.SkipWithError(std::string(FileErrorTextNow()).c_str());
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

// Saves at 1, 4 and 16 stations at once (StationSave/N): each station is a
// process of its own with its connection, saving lines of its own (a read,
// WATCH, PUT in a transaction, as a list's save does), so what they share
// is the table and the server.  Beside each save the same station runs, on
// a connection of its own and on a copy of the table, the statements the
// save stands for, bare: read the row, UPDATE it where its version is
// still the one read, in BEGIN/COMMIT.  Taken in turn, both meet the same
// load of the machine, so their ratio holds where the times themselves
// move.  p50 and p99 are over every station's saves (save_*) and bare
// statements (raw_*).
constexpr int kStationRows = 20000;

FileDecl& StationsDecl() {
  static std::unique_ptr<FileDecl> decl = [] {
    Database();
    auto d = Decl("stations");
    File& f = d->Instance();
    if (f.Create() != 0 || f.Open() != 0 || !Fill(f, kStationRows)) {
      std::fprintf(stderr, "%s\n", std::string(FileErrorTextNow()).c_str());
      std::exit(1);
    }
    f.Close();
    // The bare statements' own copy, with the same keys and no trigger, so
    // that nothing the driver does to its table reaches them.
    PGconn* c = PQconnectdb(Database().c_str());
    PQclear(PQexec(c, "DROP TABLE IF EXISTS stations_raw; CREATE TABLE stations_raw (LIKE stations INCLUDING ALL); "
                      "INSERT INTO stations_raw SELECT * FROM stations"));
    PQclear(PQexec(c, "VACUUM ANALYZE stations_raw"));
    PQfinish(c);
    return d;
  }();
  return *decl;
}

// One station's run: saves and bare statements in turn for `seconds`;
// their times in microseconds go to `out` (saves, then raws).
void RunStation(int station, double seconds, int out) {
  File& f = StationsDecl().Instance();
  PGconn* c = PQconnectdb(Database().c_str());
  if (f.Open(0x42) != 0 || PQstatus(c) != CONNECTION_OK) _exit(1);
  PQclear(PQprepare(c, "read", "SELECT id, ver, f3 FROM stations_raw WHERE f1 = $1", 1, nullptr));
  PQclear(PQprepare(c, "save", "UPDATE stations_raw SET ver = ver + 1, f3 = $3 WHERE id = $1 AND ver = $2 RETURNING ver",
                    3, nullptr));
  std::vector<double> saves, raws;
  auto us = [](auto d) { return std::chrono::duration<double, std::micro>(d).count(); };
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (int64_t n = 1; std::chrono::steady_clock::now() < end; ++n) {
    // The station's own 500 lines (in either table).
    int line = 1 + station * 1000 + static_cast<int>(n % 500);
    auto start = std::chrono::steady_clock::now();
    f.Clear();
    f.Field(1).SetNumber(Decimal::FromInt(line));
    if (Logout(10, {&f}) != 0 || f.Get(1) != 0 || f.Watch() != 0) _exit(1);
    f.Field(3).SetNumber(Decimal::FromInt(n % 1000));
    if (f.Put() != 0 || Commit() != 0) _exit(1);
    auto saved = std::chrono::steady_clock::now();
    saves.push_back(us(saved - start));

    std::string row = std::to_string(line), q = std::to_string(n % 1000 * 100);
    const char* key[1] = {row.c_str()};
    PQclear(PQexec(c, "BEGIN"));
    PGresult* r = PQexecPrepared(c, "read", 1, key, nullptr, nullptr, 0);
    if (PQntuples(r) != 1) _exit(1);
    std::string id = PQgetvalue(r, 0, 0), ver = PQgetvalue(r, 0, 1);
    PQclear(r);
    const char* values[3] = {id.c_str(), ver.c_str(), q.c_str()};
    r = PQexecPrepared(c, "save", 3, values, nullptr, nullptr, 1);
    if (PQntuples(r) != 1) _exit(1);
    PQclear(r);
    PQclear(PQexec(c, "COMMIT"));
    raws.push_back(us(std::chrono::steady_clock::now() - saved));
  }
  size_t n = saves.size();
  bool ok = write(out, &n, sizeof n) == sizeof n &&
            write(out, saves.data(), n * sizeof(double)) == static_cast<ssize_t>(n * sizeof(double)) &&
            write(out, raws.data(), n * sizeof(double)) == static_cast<ssize_t>(n * sizeof(double));
  _exit(ok ? 0 : 1);
}

bool ReadAll(int fd, void* to, size_t size) {
  char* p = static_cast<char*>(to);
  while (size > 0) {
    ssize_t got = read(fd, p, size);
    if (got <= 0) return false;
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

double Percentile(std::vector<double>& v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

// Stations are processes, as they are on the floor: each its own
// connection and its own runtime.
void BM_StationSave(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  StationsDecl();
  std::vector<double> saves, raws;
  for (auto _ : state) {
    std::vector<std::pair<pid_t, int>> children;
    for (int i = 0; i < stations; ++i) {
      int fds[2];
      if (pipe(fds) != 0) std::exit(1);
      pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        RunStation(i, 5.0, fds[1]);
      }
      close(fds[1]);
      children.emplace_back(pid, fds[0]);
    }
    for (auto [pid, fd] : children) {
      size_t n = 0;
      std::vector<double> s, r;
      bool ok = ReadAll(fd, &n, sizeof n);
      s.resize(n);
      r.resize(n);
      ok = ok && ReadAll(fd, s.data(), n * sizeof(double)) && ReadAll(fd, r.data(), n * sizeof(double));
      close(fd);
      int status = 0;
      waitpid(pid, &status, 0);
      if (!ok || status != 0) state.SkipWithError("a station failed");
      saves.insert(saves.end(), s.begin(), s.end());
      raws.insert(raws.end(), r.begin(), r.end());
    }
  }
  double save50 = Percentile(saves, 0.5), raw50 = Percentile(raws, 0.5);
  state.counters["saves"] = static_cast<double>(saves.size());
  state.counters["save_p50_us"] = save50;
  state.counters["save_p99_us"] = Percentile(saves, 0.99);
  state.counters["raw_p50_us"] = raw50;
  state.counters["raw_p99_us"] = Percentile(raws, 0.99);
  state.counters["p50_ratio"] = raw50 > 0 ? save50 / raw50 : 0;
}

BENCHMARK(BM_Page)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_RawPage)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_QuantitySave);
BENCHMARK(BM_StationSave)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RawUpdate);
BENCHMARK(BM_Import)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BulkImport)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
