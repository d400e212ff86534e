// A schema of its own on the test server for each test, so tests running
// side by side never see each other's tables.
#pragma once

#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "runtime/storage/database.h"

namespace rt::test {

inline bool OnPostgres() {
  const char* d = getenv("RUD_TEST_DRIVER");
  return d && std::string(d) == "postgres";
}

// Runs one statement on the test server; "" or the server's complaint.
inline std::string ServerExec(const std::string& conninfo, const std::string& sql) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  std::string err;
  if (PQstatus(c) != CONNECTION_OK) {
    err = PQerrorMessage(c);
  } else {
    PQclear(PQexec(c, "SET client_min_messages = warning"));
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) err = PQerrorMessage(c);
    PQclear(r);
  }
  PQfinish(c);
  return err;
}

class TestSchema {
 public:
  bool Start(std::string* why) {
    const char* base = getenv("RUD_TEST_DATABASE");
    if (!base || !*base) {
      *why = "the PostgreSQL tests need a server: run them under tools/with-postgres";
      return false;
    }
    static std::atomic<int> n{0};
    name_ = "t" + std::to_string(getpid()) + "_" + std::to_string(++n);
    base_ = base;
    std::string err = ServerExec(base_, "CREATE SCHEMA " + name_);
    if (!err.empty()) {
      *why = "the test server refused a schema: " + err;
      return false;
    }
    conninfo_ = base_ + " options='-c search_path=" + name_ + "'";
    UseDatabase(conninfo_);
    return true;
  }
  void Stop() {
    if (name_.empty()) return;
    UseDatabase("");
    ServerExec(base_, "DROP SCHEMA " + name_ + " CASCADE");
    name_.clear();
  }
  // The connection string of this test's schema.
  const std::string& conninfo() const { return conninfo_; }

 private:
  std::string name_, base_, conninfo_;
};

}  // namespace rt::test
