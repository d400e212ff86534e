// Each runtime thread's connection to the database server, shared by every
// keyed file the thread has open, so that a transaction over several files
// is one server transaction.
//
// Statements are prepared once per connection and run with every value as
// a bound parameter.  A lost connection (server restart, network cut) is
// reported with the server's reason; an open transaction on it is reported
// as rolled back, and the next operation connects again.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <set>
#include <unordered_map>
#include <vector>

#include "runtime/storage/sql_value.h"

namespace rt::pg {

// An owned result.
class Result {
 public:
  Result() = default;
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result& operator=(Result&& o) noexcept {
    if (this != &o) {
      PQclear(r_);
      r_ = o.r_;
      o.r_ = nullptr;
    }
    return *this;
  }
  PGresult* get() const { return r_; }
  int Rows() const { return r_ ? PQntuples(r_) : 0; }
  // A value of a binary result as stored (int8, int4, text, bytea).
  SqlValue Value(int row, int col) const;
  void ValueInto(int row, int col, SqlValue& out) const;
  int64_t Int(int row, int col) const;
  std::string Text(int row, int col) const;

 private:
  PGresult* r_ = nullptr;
};

// A statement parameter: the value and whether it goes as bytea.
struct Param {
  const SqlValue* value;
  bool bytes = false;
};

class Conn {
 public:
  // The calling thread's connection (made, not yet connected, on first use).
  static Conn& ForThread();
  ~Conn();

  // Connects when needed.  ErrNone or the runtime code, the reason in the
  // thread's error state naming `label` and what was being done.
  int Ready(std::string_view label, std::string_view doing);
  PGconn* raw() const { return pg_; }
  // Bumped by every new connection; what was prepared, locked or sent as a
  // notification on an older one is gone.
  uint64_t Generation() const { return generation_; }

  // Runs `sql` (prepared once) with `params`; binary results.  On failure
  // sets the error state and returns the runtime code, with `*result`
  // holding what the server said.
  int Run(const std::string& sql, const std::vector<Param>& params, Result* result, std::string_view label,
          std::string_view doing);
  // Runs a text without parameters (schema statements, BEGIN).
  int Simple(const std::string& sql, std::string_view label, std::string_view doing, Result* result = nullptr);
  // Sets lock_timeout when it differs (0 waits as little as the server can).
  int LockTimeout(int ms, std::string_view label);

  // Transactions: the first file to begin opens one; every member's commit
  // or rollback after the first reports how it ended.
  bool InTransaction() const { return txn_ != 0; }
  uint64_t TransactionId() const { return txn_; }
  uint64_t Begin(std::string xid = {});  // after BEGIN succeeded; `xid` the server's id of it
  // After the connection was lost during COMMIT: connects again (waiting
  // a few seconds for a server that restarts) and asks the server how the
  // transaction ended.  ErrNone when it committed; otherwise the code with
  // the reason in the error state: rolled back, or (file code 08007) not
  // known because the server could not be asked.
  int CommitOutcome(std::string_view label);
  // Connections lost (or not made), and COMMIT outcomes not known, so far.
  uint64_t Lost() const { return lost_; }
  uint64_t Unknown() const { return unknown_; }
  // After COMMIT (committed) or ROLLBACK; a commit tells the other
  // stations which tables it changed.
  void Ended(int code, bool committed = false);
  int Outcome(uint64_t txn) const;    // code of a transaction that ended
  // The lock wait set for the open transaction (SET LOCAL), 0 when none.
  int TransactionLockTimeout() const { return txn_ != 0 ? txnLockMs_ : 0; }
  void SetTransactionLockTimeout(int ms) { txnLockMs_ = ms; }

  std::string Quote(std::string_view identifier);  // needs Ready()
  // Reports a failed call made on raw() (COPY), as Run reports its own.
  int Failed(PGresult* r, std::string_view label, std::string_view doing);

  // Change notifications: tables ("schema.table") other sessions changed.
  // Listen() subscribes this connection once; Changed() reads what the
  // server has sent without waiting and says whether `table` was among it.
  int Listen(std::string_view label);
  bool Changed(const std::string& table);
  // `table` (unquoted, in the current schema) was written: the other
  // stations hear of it once the write is committed, by a notification
  // sent after the commit, on its own, without waiting for its answer.
  // Sent inside the transaction, a notification would make every commit
  // on the server wait for the one before (the server orders notifying
  // commits under one lock), so stations saving different lines would
  // queue for each other.  A station that commits again and again tells
  // at most every kChangesSpacing; what waits goes with its next commit,
  // its next idle look (Changed) or when its connection ends.
  void Wrote(const std::string& table);
  static constexpr std::chrono::milliseconds kChangesSpacing{200};
  const std::string& Schema() const { return schema_; }

 private:
  Conn() = default;
  // Moves what the server sent meanwhile into changed_ (bounded by the tables).
  void TakeNotifications();
  int AskCommitOutcome(std::string_view label);
  void Drop();
  void SendChanges(bool soon);
  // Reads the answer to a notification sent, before anything else is sent.
  void SettleChanges();

  PGconn* pg_ = nullptr;
  int pid_ = 0;
  uint64_t generation_ = 0;
  uint64_t wanted_ = 0;  // the database choice this connection was made for
  std::unordered_map<std::string, std::string> prepared_;  // sql -> name
  int lockTimeoutMs_ = -1;
  bool listening_ = false;
  bool listening_again_ = false;  // listen on every connection made after one that did
  std::string schema_;
  std::set<std::string> changed_;  // one entry per table, however often
  std::set<std::string> written_;  // tables this transaction changed
  std::set<std::string> lostWritten_;  // those of the transaction whose connection went
  std::set<std::string> untold_;   // tables changed by commits not yet told
  std::chrono::steady_clock::time_point lastTold_{};
  bool changesSent_ = false;       // a notification whose answer is unread
  uint64_t txn_ = 0, nextTxn_ = 0;
  std::string xid_;  // the server's id of the open transaction ("" when not known)
  int txnPid_ = 0;   // the server process that runs it
  uint64_t lost_ = 0, unknown_ = 0;
  int txnLockMs_ = 0;
  uint64_t endedTxn_ = 0;
  int endedCode_ = 0;
  // Scratch for parameters.
  std::vector<std::string> texts_;
  std::vector<const char*> values_;
  std::vector<int> lengths_, formats_;
};

// The connection string chosen, and a counter bumped by every choice.
const std::string& ConnectionString();
uint64_t ConnectionChoice();

// What a connection is made with: the connection string, and a time-out
// for the connect (kDefaultConnectTimeout seconds) unless the string or
// PGCONNECT_TIMEOUT gives one, so that a server that takes the connection
// and never answers holds nobody for long.  Null-ended arrays for
// PQconnectdbParams, pointing into a copy of the string kept here (so the
// object is neither copied nor moved).
struct ConnectOptions {
  explicit ConnectOptions(std::string conninfo);
  ConnectOptions(const ConnectOptions&) = delete;
  ConnectOptions& operator=(const ConnectOptions&) = delete;
  std::vector<const char*> keywords, values;

 private:
  std::string conninfo_;
};
inline constexpr const char* kDefaultConnectTimeout = "10";

// The runtime code for an SQLSTATE.
int RuntimeCode(std::string_view sqlState);

}  // namespace rt::pg
