// The program's import on a PostgreSQL server against psql's \copy of the
// same CSV into a table of the same shape with the same six keys; run
// under tools/with-postgres (it needs RUD_TEST_DATABASE, psql on the PATH):
//   PgImport/1000000/300000, in one run and in this order:
//     empty   `rud-erez import` of 1M lines into an empty file (the bulk
//             load) beside psql's \copy into an empty table and then the
//             six CREATE INDEX (empty_ratio)
//     lines   `rud-erez import` of 300k new lines into that file of 1M
//             beside psql's \copy of them into the table of 1M and its
//             keys (lines_ratio), while another station saves a line every
//             20 ms (save_p99_ms, save_max_ms: the longest it waited)
// Times are wall seconds of the whole program and of the whole psql.
// Measured here (Release, 15 shared cores at load 20-25): into an empty
// file 3.48 s beside psql's 3.15 s (1.10x; before: one COPY a 5000 rows,
// unique keys in memory, keys built by one worker each, 5.38 s beside
// 3.44 s, 1.57x; another run 3.33 s beside 3.92 s); 300k lines into 1M
// 5.57 s beside psql's 4.22 s (1.32x; an INSERT a row before, 8x; every
// batch through the temporary table, as one holding a duplicate goes,
// 12.4 s beside 3.89 s, 3.2x), the other station's saves p99 3.6 ms, the
// longest 4.5 ms.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "run_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* Database() {
  const char* d = std::getenv("RUD_TEST_DATABASE");
  if (!d) {
    std::fprintf(stderr, "pg_import_bench: run under tools/with-postgres\n");
    std::exit(2);
  }
  return d;
}

// Lines first..first+n-1 of a count: sort numbers in no order, SKUs with
// repeats, mixed case.
void WriteLines(const std::string& path, int64_t first, int64_t n) {
  std::ofstream out(path);
  out << "SortNumber,SKU,Description,PartNumber,Vendor,Department\n";
  for (int64_t i = first; i < first + n; ++i) {
    int64_t sort = first + (i - first) * 7919 % n;  // a permutation: 7919 is prime
    out << sort << ",Sk" << (i * 104729 % 9999991) << ",Line " << i << ",P" << (i * 31 % 50000) << ",V"
        << (i % 97) << "," << (i % 40) << "\n";
  }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Run(benchmark::State& state, const std::string& command) {
  auto start = Clock::now();
  int rc = std::system(command.c_str());
  double s = Seconds(Clock::now() - start);
  // The program's import answers 1 when it skipped rows; these have none.
  if (rc != 0) state.SkipWithError(("failed: " + command).c_str());
  return s;
}

std::string Query(const std::string& schema, const std::string& sql) {
  PGconn* c = PQconnectdb(Database());
  PQclear(PQexec(c, ("SET search_path = " + schema).c_str()));
  PGresult* r = PQexec(c, sql.c_str());
  std::string out;
  for (int i = 0; i < PQntuples(r); ++i) out += std::string(PQgetvalue(r, i, 0)) + ";\n";
  PQclear(r);
  PQfinish(c);
  return out;
}

// Another station saving line `sort` every 20 ms until told to stop; the
// time of each save.
void Saves(const std::string& schema, int64_t sort, std::atomic<bool>* stop, std::vector<double>* ms) {
  PGconn* c = PQconnectdb(Database());
  PQclear(PQexec(c, ("SET search_path = " + schema).c_str()));
  PQclear(PQprepare(c, "read", "SELECT id, ver FROM \"PIDETAIL\" WHERE f1 = $1 FOR UPDATE", 1, nullptr));
  PQclear(PQprepare(c, "save", "UPDATE \"PIDETAIL\" SET ver = ver + 1, f3 = $3 WHERE id = $1 AND ver = $2", 3, nullptr));
  std::string key = std::to_string(sort);
  for (int n = 0; !*stop; ++n) {
    auto start = Clock::now();
    PQclear(PQexec(c, "BEGIN"));
    const char* k[1] = {key.c_str()};
    PGresult* r = PQexecPrepared(c, "read", 1, k, nullptr, nullptr, 0);
    std::string id = PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "0", ver = PQntuples(r) == 1 ? PQgetvalue(r, 0, 1) : "0";
    PQclear(r);
    std::string q = std::to_string(n % 1000 * 100);
    const char* v[3] = {id.c_str(), ver.c_str(), q.c_str()};
    PQclear(PQexecPrepared(c, "save", 3, v, nullptr, nullptr, 0));
    PQclear(PQexec(c, "COMMIT"));
    ms->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  PQfinish(c);
}

void BM_PgImport(benchmark::State& state) {
  const int64_t lines = state.range(0), more = state.range(1);
  const std::string folder = bench::RunFolder("pg-import");
  const std::string base = folder + "/base.csv", added = folder + "/more.csv";
  WriteLines(base, 1, lines);
  WriteLines(added, 10 * lines + 1, more);
  const std::string db = Database();
  for (auto _ : state) {
    Query("public", "DROP SCHEMA IF EXISTS prog CASCADE; DROP SCHEMA IF EXISTS raw CASCADE; CREATE SCHEMA prog; "
                    "CREATE SCHEMA raw");
    const std::string program = std::string("PGOPTIONS='-c search_path=prog' ") + RUD_EREZ + " --database '" + db +
                                "' --data " + folder + "/data import ";
    double programEmpty = Run(state, program + base + " >/dev/null");

    // psql's table: the program's columns, its row id and version, its six
    // keys made the way it makes them, after the rows.
    Query("raw", "CREATE TABLE \"PIDETAIL\" (LIKE prog.\"PIDETAIL\" INCLUDING DEFAULTS INCLUDING IDENTITY); "
                 "ALTER TABLE \"PIDETAIL\" ALTER ver SET DEFAULT 1; ALTER TABLE \"PIDETAIL\" ADD PRIMARY KEY (id)");
    std::string indexes = Query("prog", "SELECT replace(indexdef, 'prog.', '') FROM pg_indexes WHERE schemaname = "
                                        "'prog' AND indexname LIKE 'PIDETAIL\\_key%' ORDER BY indexname");
    const std::string copy = "\\copy \"PIDETAIL\"(f1,f7,f8,f6,f10,f11) FROM '";
    std::ofstream(folder + "/empty.sql") << copy << base << "' CSV HEADER\n" << indexes;
    std::ofstream(folder + "/lines.sql") << copy << added << "' CSV HEADER\n";
    const std::string psql = "PGOPTIONS='-c search_path=raw' psql '" + db + "' -q -v ON_ERROR_STOP=1 -f " + folder;
    double psqlEmpty = Run(state, psql + "/empty.sql");

    std::atomic<bool> stop{false};
    std::vector<double> saves;
    std::thread station(Saves, "prog", lines / 2, &stop, &saves);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double programLines = Run(state, program + added + " >/dev/null");
    stop = true;
    station.join();
    double psqlLines = Run(state, psql + "/lines.sql");

    std::sort(saves.begin(), saves.end());
    state.counters["empty_program_s"] = programEmpty;
    state.counters["empty_psql_s"] = psqlEmpty;
    state.counters["empty_ratio"] = programEmpty / psqlEmpty;
    state.counters["lines_program_s"] = programLines;
    state.counters["lines_psql_s"] = psqlLines;
    state.counters["lines_ratio"] = programLines / psqlLines;
    if (!saves.empty()) {
      state.counters["save_p99_ms"] = saves[std::min(saves.size() - 1, saves.size() * 99 / 100)];
      state.counters["save_max_ms"] = saves.back();
      state.counters["saves"] = static_cast<double>(saves.size());
    }
  }
  Query("public", "DROP SCHEMA IF EXISTS prog CASCADE; DROP SCHEMA IF EXISTS raw CASCADE");
}

BENCHMARK(BM_PgImport)->Args({1000000, 300000})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
