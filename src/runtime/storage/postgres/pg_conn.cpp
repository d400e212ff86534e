#include "runtime/storage/postgres/pg_conn.h"

#include <endian.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <utility>
#include <mutex>
#include <thread>

#include "runtime/core/error_state.h"
#include "runtime/core/per_thread.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file_error.h"

namespace rt {
namespace {

std::mutex& ChoiceMutex() {
  static std::mutex m;
  return m;
}
// Read or written only with ChoiceMutex() held.
std::string& Chosen() {
  static std::string s;
  return s;
}
// Starts at 1 while each thread's own `seen` starts at 0, so a thread's first ConnectionString()
// call takes a copy.
std::atomic<uint64_t> choice{1};

}  // namespace

// Closes nothing itself: connections already made notice the new counter at their next Ready().
// String and counter change under one lock, so whoever holds it sees a matching pair.
void UseDatabase(std::string_view connection) {
  std::lock_guard<std::mutex> lock(ChoiceMutex());
  Chosen() = std::string(connection);
  ++choice;
}

bool OnDatabaseServer() {
  std::lock_guard<std::mutex> lock(ChoiceMutex());
  return !Chosen().empty();
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A URI's password sits in its user part ("user:secret@host") or among its
// parameters ("?password=secret&...").  The user part ends at the first '@'
// before the path, as libpq reads it.
std::string UriWithoutPassword(std::string s, size_t start, bool* had) {
  size_t end = start;
  while (end < s.size() && s[end] != '@' && s[end] != '/') ++end;
  if (end < s.size() && s[end] == '@') {
    size_t colon = s.find(':', start);
    if (colon < end) {
      s.erase(colon, end - colon);
      *had = true;
    }
  }
  size_t query = s.find('?', start);
  if (query == std::string::npos) return s;
  size_t at = query + 1;
  while (at < s.size()) {
    size_t next = s.find('&', at);
    size_t stop = next == std::string::npos ? s.size() : next;
    if (s.compare(at, 9, "password=") == 0) {
      *had = true;
      // The parameter goes with the '&' that joins it to the next (or the
      // one before it, as the last).
      if (next != std::string::npos) s.erase(at, next + 1 - at);
      else s.erase(at - 1, stop - (at - 1));
      continue;
    }
    at = next == std::string::npos ? s.size() : next + 1;
  }
  return s;
}

// keyword = value pairs, a value bare or in single quotes with backslash
// escapes, as libpq reads them.
std::string PairsWithoutPassword(std::string s, bool* had) {
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t begin = i;
    while (i < s.size() && s[i] != '=' && !IsSpace(s[i])) ++i;
    std::string keyword = s.substr(begin, i - begin);
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size() || s[i] != '=') break;  // libpq refuses it; nothing more to find
    ++i;
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i < s.size() && s[i] == '\'') {
      for (++i; i < s.size() && s[i] != '\''; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
      }
      if (i < s.size()) ++i;
    } else {
      for (; i < s.size() && !IsSpace(s[i]); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
      }
    }
    if (keyword == "password") {
      *had = true;
      while (i < s.size() && IsSpace(s[i])) ++i;
      s.erase(begin, i - begin);
      i = begin;
    }
  }
  return s;
}

}  // namespace

std::string WithoutPassword(std::string_view connection, bool* hadPassword) {
  bool had = false;
  std::string s(connection);
  for (std::string_view scheme : {"postgresql://", "postgres://"}) {
    if (connection.substr(0, scheme.size()) == scheme) {
      s = UriWithoutPassword(std::move(s), scheme.size(), &had);
      if (hadPassword) *hadPassword = had;
      return s;
    }
  }
  s = PairsWithoutPassword(std::move(s), &had);
  if (hadPassword) *hadPassword = had;
  return s;
}

std::string DatabaseLabel() {
  std::string conninfo = pg::ConnectionString();
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  if (!opts) {
    PQfreemem(err);
    return "database server (the connection string given cannot be read)";
  }
  std::string db, host, port, user;
  for (PQconninfoOption* o = opts; o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    std::string k = o->keyword;
    if (k == "dbname") db = o->val;
    else if (k == "host" || (k == "hostaddr" && host.empty())) host = o->val;
    else if (k == "port") port = o->val;
    else if (k == "user") user = o->val;
  }
  PQconninfoFree(opts);
  std::string s = "database " + (db.empty() ? (user.empty() ? std::string("(default)") : user) : db);
  s += host.empty() ? " on the local server" : " on " + host;
  if (!port.empty()) s += " port " + port;
  return s;
}

bool ServerLost(std::string_view fileCode) {
  return OnDatabaseServer() && (fileCode.substr(0, 2) == "08" || fileCode == "57P01" || fileCode == "57P02" ||
                                fileCode == "57P03");
}

bool OutcomeUnknown(std::string_view fileCode) { return OnDatabaseServer() && fileCode == "08007"; }

uint64_t ConnectionsLost() { return OnDatabaseServer() ? pg::Conn::ForThread().Lost() : 0; }
uint64_t OutcomesUnknown() { return OnDatabaseServer() ? pg::Conn::ForThread().Unknown() : 0; }

// Connects the calling thread early to test the choice. The empty label makes Ready() leave the
// "... failed" part out of its message.
int CheckDatabase() {
  if (!OnDatabaseServer()) return ErrNone;
  return pg::Conn::ForThread().Ready("", "connecting");
}

}  // namespace rt

namespace rt::pg {

// Each thread reads its own copy and takes the mutex only after a new choice. The reference stays
// valid for the thread's life, but its text may change at the next call.
const std::string& ConnectionString() {
  thread_local std::string copy;
  thread_local uint64_t seen = 0;
  uint64_t now = choice.load();
  if (seen != now) {
    std::lock_guard<std::mutex> lock(ChoiceMutex());
    copy = Chosen();
    // Read again under the lock: the counter may have moved since `now` was loaded, and this value
    // is the one that belongs to the string just copied.
    seen = choice.load();
  }
  return copy;
}

uint64_t ConnectionChoice() { return choice.load(); }

// The four states in the second test all mean that trying again may succeed, so they share
// ErrRecordHeld. A state not listed, the empty one included, becomes ErrDriver.
int RuntimeCode(std::string_view s) {
  if (s == "23505") return ErrDuplicateKey;
  if (s == "55P03" || s == "40P01" || s == "40001" || s == "57014") return ErrRecordHeld;
  if (s == "42501" || s == "28000" || s == "28P01" || s == "25006") return ErrAccessDenied;
  if (s == "42P01") return ErrNotFound;
  return ErrDriver;
}

ConnectOptions::ConnectOptions(std::string given) : conninfo_(std::move(given)) {
  const std::string& conninfo = conninfo_;
  bool timeoutGiven = false;
  if (const char* env = std::getenv("PGCONNECT_TIMEOUT"); env && *env) timeoutGiven = true;
  char* err = nullptr;
  if (PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err)) {
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
      if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val) timeoutGiven = true;
    }
    PQconninfoFree(opts);
  }
  PQfreemem(err);
  // The string is expanded in its place: what it says comes after, and
  // wins over, what stands before it.
  if (!timeoutGiven) {
    keywords.push_back("connect_timeout");
    values.push_back(kDefaultConnectTimeout);
  }
  keywords.push_back("dbname");
  values.push_back(conninfo.c_str());
  keywords.push_back(nullptr);
  values.push_back(nullptr);
}

namespace {

PerThread<std::unique_ptr<Conn>>& Slot() {
  static PerThread<std::unique_ptr<Conn>> slot;
  return slot;
}

std::string Reason(std::string_view state) {
  if (state == "23505") return "the record would duplicate a key that must be unique";
  if (state == "55P03" || state == "40P01" || state == "40001" || state == "57014")
    return "it is locked by another station (try again later)";
  if (state == "42501" || state == "25006") return "access was denied";
  // Matches the whole class by its first two characters, so 53100 and 53200 get the same text.
  if (state.substr(0, 2) == "53") return "the database server is out of resources (disk or memory)";
  return "the database server reported an error";
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// libpq's messages may span lines; a report is one.
std::string OneLine(std::string s) {
  s = Trim(std::move(s));
  for (char& c : s) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return s;
}

}  // namespace

Conn& Conn::ForThread() {
  auto& p = Slot().Get();
  // The constructor is private, so std::make_unique could not call it. Connecting is left to
  // Ready().
  if (!p) p.reset(new Conn());
  return *p;
}

Conn::~Conn() {
  // What this station committed last is told before it goes.
  if (pid_ == ::getpid()) {
    SendChanges(false);
    SettleChanges();
    // The sharing locks are the session's, and the server lets them go
    // only once it has finished ending the session, after this thread is
    // gone: a station opening the file exclusively right after would find
    // it still in use.  They are given back here, answered, before the
    // connection ends (a transaction left open is rolled back first, as
    // ending the connection would).
    if (pg_ && PQstatus(pg_) == CONNECTION_OK) {
      if (PQtransactionStatus(pg_) != PQTRANS_IDLE) PQclear(PQexec(pg_, "ROLLBACK"));
      PQclear(PQexec(pg_, "SELECT pg_advisory_unlock_all()"));
    }
  }
  Drop();
}

void Conn::Drop() {
  if (pg_) PQfinish(pg_);
  pg_ = nullptr;
  changesSent_ = false;
  written_.clear();
  prepared_.clear();
  lockTimeoutMs_ = -1;
  listening_again_ = listening_again_ || listening_;
  listening_ = false;
}

int Conn::Ready(std::string_view label, std::string_view doing) {
  if (pid_ != ::getpid()) {
    // A forked child shares the parent's socket: leave it to the parent
    // (finishing it would end the parent's session) and connect anew.
    pg_ = nullptr;
    prepared_.clear();
    lockTimeoutMs_ = -1;
    txn_ = 0;
    pid_ = ::getpid();
  }
  uint64_t want = ConnectionChoice();
  SettleChanges();
  if (pg_ && want == wanted_ && PQstatus(pg_) == CONNECTION_OK) {
    // Between transactions, a session the server ended meanwhile (a
    // restart, an administrator's pg_terminate_backend) has left its last
    // words on the socket: read them without waiting, and a statement that
    // would fail on the dead session goes to a new one instead.  Inside a
    // transaction the loss must be told: what it held is gone.
    if (txn_ != 0 || (PQconsumeInput(pg_) == 1 && PQstatus(pg_) == CONNECTION_OK)) return ErrNone;
  }
  if (pg_ && PQstatus(pg_) != CONNECTION_OK && txn_ != 0) {
    // Lost with a transaction open (seen while reading something else, a
    // notification's answer): the server has rolled it back.  What was to
    // run inside it must not run on a new connection outside of it.
    endedTxn_ = txn_;
    endedCode_ = ErrDriver;
    txn_ = 0;
    lostWritten_ = written_;
    ++lost_;
    const std::string why = OneLine(PQerrorMessage(pg_));
    Drop();
    return FailWith(ErrDriver, "08006",
                    "Error " + std::string(doing) + " " + std::string(label) +
                        ": the connection to the database server was lost (" + why +
                        "); the transaction was rolled back and nothing of it was saved; the next operation connects again");
  }
  Drop();
  const std::string& conninfo = ConnectionString();
  if (conninfo.empty()) {
    return FailWith(ErrDriver, "no database", "No database server was chosen for " + std::string(label));
  }
  {
    const ConnectOptions options(conninfo);
    pg_ = PQconnectdbParams(options.keywords.data(), options.values.data(), 1);
  }
  wanted_ = want;
  if (PQstatus(pg_) != CONNECTION_OK) {
    ++lost_;
    std::string why = OneLine(PQerrorMessage(pg_));
    // A server that took the connection and never answered: libpq gave
    // up after connect_timeout.
    if (why.find("timeout expired") != std::string::npos) {
      const char* host = PQhost(pg_);
      const char* port = PQport(pg_);
      why = "no answer from the database server at " + std::string(host && *host ? host : "localhost") + ":" +
            (port && *port ? port : "5432");
    }
    Drop();
    bool refused = why.find("password") != std::string::npos || why.find("authentication") != std::string::npos;
    std::string text = "The " + DatabaseLabel() + " cannot be reached (" + why + ")";
    if (!label.empty()) text += "; " + std::string(doing) + " " + std::string(label) + " failed";
    return FailWith(refused ? ErrAccessDenied : ErrDriver, refused ? "28P01" : "08001", text);
  }
  ++generation_;
  lastTold_ = {};  // the spacing is a connection's own
  // Record text is bytes: no conversion on the way, whatever the server's
  // encoding; quiet notices.
  PQsetClientEncoding(pg_, "SQL_ASCII");
  PQsetNoticeProcessor(pg_, [](void*, const char*) {}, nullptr);
  // Every read walks its order's index, as the SQLite driver's INDEXED BY
  // makes it: the planner, guessing a filter's selectivity without
  // statistics, would otherwise read the whole table (a sequential scan)
  // and sort a million rows for a page.  Where no index gives the order,
  // that remains its only plan.
  Result r(PQexec(pg_, "SET client_min_messages = warning; SET enable_seqscan = off; SET enable_sort = off; "
                          "SET lock_timeout = 5000"));
  lockTimeoutMs_ = 5000;  // nothing waits for ever, whatever comes first
  // A connection made again listens again: lists go on following others.
  if (listening_again_) Listen(label);
  return ErrNone;
}

// Adds the surrounding double quotes and doubles those inside, so a"b becomes "a""b". If libpq
// refuses the name, the empty identifier returned is one the server rejects.
std::string Conn::Quote(std::string_view identifier) {
  char* q = PQescapeIdentifier(pg_, identifier.data(), identifier.size());
  std::string s = q ? q : "\"\"";
  PQfreemem(q);
  return s;
}

int Conn::Failed(PGresult* r, std::string_view label, std::string_view doing) {
  std::string state = r ? (PQresultErrorField(r, PG_DIAG_SQLSTATE) ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : "")
                        : "";
  std::string detail = r && PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)
                                                                          : OneLine(PQerrorMessage(pg_));
  bool lost = !pg_ || PQstatus(pg_) != CONNECTION_OK || state.substr(0, 2) == "08" || state == "57P01" ||
              state == "57P02" || state == "57P03";
  if (lost) {
    ++lost_;
    std::string text = "Error " + std::string(doing) + " " + std::string(label) +
                       ": the connection to the database server was lost (" + detail + ")";
    if (txn_ != 0) {
      endedTxn_ = txn_;
      endedCode_ = ErrDriver;
      txn_ = 0;
      lostWritten_ = written_;  // told after all, should its COMMIT turn out to have been made
      text += "; the transaction was rolled back and nothing of it was saved";
    }
    text += "; the next operation connects again";
    Drop();
    return FailWith(ErrDriver, state.empty() ? "08006" : state, text);
  }
  int code = RuntimeCode(state);
  return FailWith(code, state,
                  "Error " + std::string(doing) + " " + std::string(label) + ": " + Reason(state) + " (" + detail + ")");
}

// Each SQL text is prepared once per connection and found again by that text. Parameter types are
// fixed at that moment and are not part of the lookup, so one text must always come with the same
// `bytes` flags. The values pointed to by `params` must live until the call returns.
int Conn::Run(const std::string& sql, const std::vector<Param>& params, Result* result, std::string_view label,
              std::string_view doing) {
  int code = Ready(label, doing);
  if (code != ErrNone) return code;
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    // Names run s1, s2 and so on. Entries are only ever cleared together with the connection, so
    // the size never yields a name in use.
    std::string name = "s" + std::to_string(prepared_.size() + 1);
    std::vector<Oid> types(params.size(), 0);
    // 17 is PostgreSQL's type number for bytea; 0 lets the server infer the type from the
    // statement.
    for (size_t i = 0; i < params.size(); ++i) types[i] = params[i].bytes ? 17 : 0;
    Result p(PQprepare(pg_, name.c_str(), sql.c_str(), static_cast<int>(params.size()), types.data()));
    if (PQresultStatus(p.get()) != PGRES_COMMAND_OK) return Failed(p.get(), label, doing);
    it = prepared_.emplace(sql, std::move(name)).first;
  }
  size_t n = params.size();
  // Sized before any c_str() is taken, as a later resize could move the strings.
  texts_.resize(n);
  // Null pointers mean SQL NULL, so a value holding neither integer nor string needs no branch
  // below.
  values_.assign(n, nullptr);
  lengths_.assign(n, 0);
  formats_.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const SqlValue& v = *params[i].value;
    if (std::holds_alternative<int64_t>(v)) {
      texts_[i] = std::to_string(std::get<int64_t>(v));
      values_[i] = texts_[i].c_str();
    } else if (std::holds_alternative<std::string>(v)) {
      const std::string& t = std::get<std::string>(v);
      if (params[i].bytes) {
        // Points into the caller's value without copying; the length is sent because bytea may
        // contain zero bytes.
        values_[i] = t.data();
        lengths_[i] = static_cast<int>(t.size());
        formats_[i] = 1;
      } else {
        // Text cannot hold a zero byte; the runtime's text ends there.
        texts_[i] = t.substr(0, t.find('\0'));
        values_[i] = texts_[i].c_str();
      }
    }
  }
  // The final 1 asks for binary results.
  Result r(PQexecPrepared(pg_, it->second.c_str(), static_cast<int>(n), values_.data(), lengths_.data(),
                          formats_.data(), 1));
  // Collected before the status is examined, because Failed() may drop the connection and anything
  // still queued on it.
  TakeNotifications();
  ExecStatusType st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    // Has to run before the move below, which leaves `r` empty.
    code = Failed(r.get(), label, doing);
    if (result) *result = std::move(r);
    return code;
  }
  if (result) *result = std::move(r);
  return ErrNone;
}

// Sends the text as it is, so it may hold several statements; PQexec then returns the last result,
// or that of the statement that failed. Results come as text, not binary.
int Conn::Simple(const std::string& sql, std::string_view label, std::string_view doing, Result* result) {
  int code = Ready(label, doing);
  if (code != ErrNone) return code;
  Result r(PQexec(pg_, sql.c_str()));
  ExecStatusType st = PQresultStatus(r.get());
  // An empty text gives PGRES_EMPTY_QUERY, which counts as a failure here, so callers with nothing
  // to send must skip the call.
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) return Failed(r.get(), label, doing);
  if (result) *result = std::move(r);
  return ErrNone;
}

// The SELECT comes last so that its row is the result returned. The schema is kept because changes
// are looked up as "schema.table". Ready() calls this after reconnecting; the nested Ready()
// inside Simple() then finds the new connection in order.
int Conn::Listen(std::string_view label) {
  if (listening_ && pg_) return ErrNone;
  Result r;
  int code = Simple("LISTEN rud_changes; SELECT current_schema()::text", label, "opening", &r);
  if (code != ErrNone) return code;
  schema_ = PQntuples(r.get()) == 1 ? PQgetvalue(r.get(), 0, 0) : "";
  listening_ = true;
  return ErrNone;
}

void Conn::TakeNotifications() {
  if (!pg_) return;
  int me = PQbackendPID(pg_);
  while (PGnotify* n = PQnotifies(pg_)) {
    // Changes made through this same connection are skipped; only other sessions count.
    if (n->be_pid != me && n->extra) changed_.insert(n->extra);
    PQfreemem(n);
  }
}

bool Conn::Changed(const std::string& table) {
  if (!pg_ || !listening_ || PQstatus(pg_) != CONNECTION_OK) return false;
  if (PQconsumeInput(pg_) != 1) return changed_.erase(table) > 0;
  // Notifications behind the answer to one of ours are read only once
  // that answer is: take it if it is in, without waiting for it.
  while (changesSent_ && PQisBusy(pg_) == 0) {
    PGresult* r = PQgetResult(pg_);
    if (r == nullptr) changesSent_ = false;
    PQclear(r);
  }
  TakeNotifications();
  SendChanges(true);
  return changed_.erase(table) > 0;
}

int Conn::LockTimeout(int ms, std::string_view label) {
  if (ms <= 0) ms = 1;  // 0 would wait for ever
  if (pg_ && ms == lockTimeoutMs_) return ErrNone;
  SqlValue v = std::to_string(ms);
  // The false makes the setting last for the session, not just the transaction. Passing the number
  // as a parameter lets one prepared statement serve every wait.
  int code = Run("SELECT set_config('lock_timeout', $1, false)", {{&v}}, nullptr, label, "setting the lock wait of");
  if (code == ErrNone) lockTimeoutMs_ = ms;
  return code;
}

uint64_t Conn::Begin(std::string xid) {
  xid_ = std::move(xid);
  txnPid_ = pg_ ? PQbackendPID(pg_) : 0;
  txn_ = ++nextTxn_;
  txnLockMs_ = 0;
  return txn_;
}

// A COMMIT whose answer never came may have been carried out or not; a
// report either way could be false, and whoever acts on a false "not
// saved" counts twice.  The server remembers how each transaction ended
// (pg_xact_status), so ask it on a new connection.  One still running is
// the old session, which the server has not yet seen go: end it, then
// ask again.
int Conn::CommitOutcome(std::string_view label) {
  const uint64_t txn = endedTxn_;
  const int code = AskCommitOutcome(label);
  // The transaction's other files hear the same at their COMMIT.
  if (endedTxn_ == txn) endedCode_ = code;
  return code;
}

int Conn::AskCommitOutcome(std::string_view label) {
  const std::string xid = xid_;
  const int pid = txnPid_;
  const std::string what = "The connection to the database server was lost during COMMIT on " + std::string(label);
  auto unknown = [&] {
    ++unknown_;
    return FailWith(ErrDriver, "08007", what + ", and the server could not be asked how the transaction ended: "
                                             "whether the change was saved is not known (look at the record)");
  };
  if (xid.empty()) return unknown();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (Ready(label, "connecting again to") == ErrNone) {
      SqlValue x = xid;
      Result r;
      if (Run("SELECT pg_xact_status($1::xid8)", {{&x}}, &r, label, "asking the outcome of the commit on") == ErrNone &&
          r.Rows() == 1) {
        const std::string status = r.Text(0, 0);
        if (status == "committed") {
          untold_.merge(lostWritten_);
          SendChanges(true);
          ClearError();
          return ErrNone;
        }
        if (status == "aborted") {
          return FailWith(ErrDriver, "08006", what + "; the server rolled the transaction back and nothing of it was saved");
        }
        if (status != "in progress") return unknown();
        SqlValue p = static_cast<int64_t>(pid);
        Run("SELECT pg_terminate_backend($1::int)", {{&p}}, nullptr, label, "ending the lost session of");
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return unknown();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

void Conn::Ended(int code, bool committed) {
  endedTxn_ = txn_;
  endedCode_ = code;
  txn_ = 0;
  if (committed && code == ErrNone) {
    untold_.merge(written_);
    SendChanges(true);
  }
  written_.clear();
}

void Conn::Wrote(const std::string& table) {
  if (txn_ != 0) {
    written_.insert(table);
    return;
  }
  untold_.insert(table);
  SendChanges(true);
}

// soon: only when the last was kChangesSpacing ago; else now.
void Conn::SendChanges(bool soon) {
  if (untold_.empty() || !pg_ || PQstatus(pg_) != CONNECTION_OK) return;
  auto now = std::chrono::steady_clock::now();
  if (soon && now - lastTold_ < kChangesSpacing) return;
  SettleChanges();
  lastTold_ = now;
  std::string sql = "SELECT ";
  std::vector<const char*> values;
  for (const std::string& t : untold_) {
    if (!values.empty()) sql += ", ";
    sql += "pg_notify('rud_changes', current_schema() || '.' || $" + std::to_string(values.size() + 1) + ")";
    values.push_back(t.c_str());
  }
  changesSent_ = PQsendQueryParams(pg_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0) == 1;
  untold_.clear();
}

void Conn::SettleChanges() {
  if (!changesSent_) return;
  changesSent_ = false;
  if (!pg_) return;
  // A lost notification loses the other stations nothing but a refresh
  // they make anyway on their next look; its failure is not reported.
  while (PGresult* r = PQgetResult(pg_)) PQclear(r);
}

// Only the latest ended transaction is remembered; every other number gives ErrNone.
int Conn::Outcome(uint64_t txn) const { return txn == endedTxn_ ? endedCode_ : ErrNone; }

// ---------------------------------------------------------------------------

namespace {
// Copies with memcpy because the bytes need not be aligned. The signed cast at the value's own
// width keeps the sign: FF FE with n = 2 becomes 0xFFFE, then -2. An unexpected length gives 0.
int64_t BigEndian(const char* p, int n) {
  if (n == 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return static_cast<int64_t>(be64toh(v));
  }
  if (n == 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(be32toh(v));
  }
  if (n == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return static_cast<int16_t>(be16toh(v));
  }
  return n == 1 ? static_cast<unsigned char>(*p) : 0;
}
// PostgreSQL's type numbers for int8, int4, int2 and bool. A bool thus reads as 0 or 1, which the
// lock and privilege checks rely on.
bool IsInteger(Oid t) { return t == 20 || t == 23 || t == 21 || t == 16; }
}  // namespace

void Result::ValueInto(int row, int col, SqlValue& out) const {
  if (PQgetisnull(r_, row, col)) {
    out = std::monostate{};
    return;
  }
  const char* p = PQgetvalue(r_, row, col);
  int n = PQgetlength(r_, row, col);
  if (IsInteger(PQftype(r_, col))) {
    // Results of Simple() are text and are parsed as decimal; those of Run() are binary.
    out = PQfformat(r_, col) == 1 ? BigEndian(p, n) : static_cast<int64_t>(std::strtoll(p, nullptr, 10));
    return;
  }
  // A string already in `out` is reused, so loading row after row into the same values saves
  // allocations.
  if (!std::holds_alternative<std::string>(out)) out = std::string();
  std::get<std::string>(out).assign(p, static_cast<size_t>(n));
}

SqlValue Result::Value(int row, int col) const {
  SqlValue v;
  ValueInto(row, col, v);
  return v;
}

// NULL and text both give 0, so a caller that must tell them apart needs Value().
int64_t Result::Int(int row, int col) const {
  SqlValue v = Value(row, col);
  return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
}

std::string Result::Text(int row, int col) const {
  SqlValue v = Value(row, col);
  if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
  if (std::holds_alternative<int64_t>(v)) return std::to_string(std::get<int64_t>(v));
  return "";
}

}  // namespace rt::pg
