// The per-thread objects of CountHistory (CountHistoryAccess, a
// FileAccess, and CountHistoryRelations, a RelationLinks), and the writer
// every change of a count line goes through.
//
// How a change gets its entry
// ---------------------------
// Changes made through PIDetailRelations (UpdateWithChildren,
// DeleteWithChildren, and PIDetailAccess's AddRecord of a numbered line)
// get theirs by themselves: PIDetailRelations takes the history into the
// transaction, and writes the entry after the line, before COMMIT.  The
// line as it was is what RememberLinks saw (callers run it before they
// edit the record, as for any relation), the line as it is is the buffer.
// Say who is changing the line, and why, with a HistoryScope around the
// write; without one an update is an "Edit" and a delete a "Delete":
//
//   HistoryScope scope(kHistoryScan);                    // this host, login name
//   HistoryScope web(kHistoryScan, "web: Aisle 7 phone", "", scanId);
//   relations->RememberLinks();                          // the line as read
//   ... change PIDetail's buffer ...
//   relations->UpdateWithChildren(false);                // line + entry, one transaction
//
// A path that frames its own transaction (an import, a settings change)
// enrols the history first, so it is committed first, and writes its
// entries inside:
//
//   EnrolCountHistory();                      // before the other files
//   kit::EnrolFile(PIDetailAccess()->FILE);
//   kit::BeginTransaction(2);
//   ... write the line ...
//   HistoryEntry e;  e.action = kHistoryImport;  e.sortNumber = ...;
//   if (WriteHistoryEntry(e) != kit::SevBenign) -> RollbackTransaction
//   if (kit::CommitTransaction() != 0) TakeBackHistoryEntry(e);
//
// A repeated outside request is found by its id (FindHistoryByRequest),
// which the entry keeps in HIS:REQUESTID.
//
// Each file is its own database on the keyed-file driver, so a crash
// between the two commits can leave an entry whose change never reached
// the line (never the other way round: the history commits first).
// RepairCountHistory finds such entries by the line checksums every entry
// keeps and takes them back; each process runs it once, before its first
// entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "dictionary/count_history.h"

namespace app {

class CountHistoryFileAccess : public kit::FileAccess {
 public:
  void Prepare() override;                        // slot 8
  void Shutdown() override;                       // slot 11
  kit::Severity ReportLastError() override;       // slot 21: a lost server as such
  kit::Severity ClaimFile(int useType) override;  // slot 31
};

class CountHistoryRelationLinks : public kit::RelationLinks {
 public:
  void Shutdown() override;          // slot 4: also disposes CountHistoryAccess
  void DeclareRelations() override;  // slot 10: the history has no related files
  void PrepareLinks();
};

// The calling thread's objects; nullptr when the dictionary is not open.
CountHistoryFileAccess* CountHistoryAccess();
CountHistoryRelationLinks* CountHistoryRelations();

// Made and freed by OpenDictionary and CloseDictionary with PIDetail's.
void OpenCountHistory();
void CloseCountHistory();

// Who is changing the thread's count lines, and why, while it lives.
// Scopes nest; the innermost counts, and takes the station, user and
// request id it leaves blank from the one around it (a web station names
// itself around the scan counter, which says "Scan").  Blank station and
// user mean this host and the login name; `change`, when given, replaces the text of the
// fields that changed; `requestId` is kept in HIS:REQUESTID.
class HistoryScope {
 public:
  explicit HistoryScope(std::string action, std::string station = "", std::string user = "",
                        std::string requestId = "", std::string change = "");
  ~HistoryScope();
  HistoryScope(const HistoryScope&) = delete;
  HistoryScope& operator=(const HistoryScope&) = delete;

  const std::string action, station, user, requestId, change;

 private:
  HistoryScope* outer_;
};
// The thread's innermost scope, or nullptr.
const HistoryScope* CurrentHistoryScope();

// The history's part in a transaction the caller frames: enrol it before
// LOGOUT (before the other files, so it commits first).
kit::Severity EnrolCountHistory();
// Writes one entry, inside the caller's transaction; fills in the
// sequence, the time and a blank station and user.  Not benign: nothing
// was written, and the caller rolls back.
kit::Severity WriteHistoryEntry(HistoryEntry& entry);
// Many entries at once, numbered in order (an import's, one a line),
// through the driver's fastest path; inside the caller's transaction.
kit::Severity WriteHistoryEntries(std::vector<HistoryEntry>& entries);
// An entry that is a change of its own (a bulk load's summary, a rebuild,
// a change of the count's settings), in a transaction of its own.
kit::Severity WriteHistoryEntryAlone(HistoryEntry& entry);
// After a COMMIT that failed: takes the entry back unless its line shows
// the change (a driver that committed the history but not the line).
void TakeBackHistoryEntry(const HistoryEntry& entry);

// The newest entry with this outside request id; false when none.
bool FindHistoryByRequest(std::string_view requestId, HistoryEntry* found);

// Takes back the entries, among the newest, whose change did not reach
// the line (see above); answers how many.  -1 when the files could not be
// locked for it (another station is busy: nothing was done).
int RepairCountHistory();

}  // namespace app
