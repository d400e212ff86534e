#include "dictionary/count_history_access.h"

#include <atomic>
#include <vector>

#include "data/transaction.h"
#include "dictionary/dictionary_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/core/system.h"
#include "runtime/storage/database.h"
#include "dictionary/thread_file_objects.h"
#include "runtime/storage/file.h"

namespace app {
namespace {

using HistoryObjects = ThreadFileObjects<CountHistoryFileAccess, CountHistoryRelationLinks>;

// The thread holds one open of the history from its first entry on, so
// that an entry never pays for opening the file.
bool& HistoryHeld() {
  thread_local bool held = false;
  return held;
}

HistoryScope*& InnermostScope() {
  thread_local HistoryScope* scope = nullptr;
  return scope;
}

// How many of the newest entries a repair looks at.  A crash leaves at
// most one entry per thread of the process it ended, and the next process
// to write repairs before it writes: what it has to find is near the end.
constexpr int kRepairWindow = 200;

// How often an entry is numbered again when another station took its
// number (each round waits for that station's commit).
constexpr int kNumberingRounds = 50;

// The login name of the process, looked up once: the lookup reads files
// (the session's login id, the account database) on every call, which cost
// a save as much as writing its entry.
const std::string& ProcessLogin() {
  static const std::string login = rt::LoginName();
  return login;
}

// The checksum of line `sortNumber` as stored now, 0 when there is none.
// Uses the thread's PIDetail buffer; the caller saves it around.
int32_t StoredLineChecksum(rt::File& pid, int32_t sortNumber) {
  pid.Clear();
  pid.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sortNumber));
  if (pid.Get(PID::PISORTKEY) != rt::ErrNone) return 0;
  return LineChecksum(pid.Record(), pid.RecordSize());
}

// The entry of the same line that follows `e`, if any (read into the
// history's buffer).
bool NextOfLine(rt::File& h, const HistoryEntry& e, HistoryEntry* next) {
  h.Clear();
  h.Field(HIS::SORTNUMBER).SetNumber(rt::Decimal::FromInt(e.sortNumber));
  h.Field(HIS::SEQUENCE).SetNumber(rt::Decimal::FromInt(e.sequence + 1));
  if (h.SetFromRecord(HIS::LINEKEY) != rt::ErrNone || h.Next() != rt::ErrNone) return false;
  *next = GetHistoryEntry(h);
  return next->sortNumber == e.sortNumber;
}

// Did `e`'s change never reach its line?  Only when the evidence says so:
// what came after it (the next entry of the line, or the line as stored)
// still shows the line as it was before `e`, and not as `e` left it.
bool NeverReachedLine(rt::File& h, rt::File& pid, const HistoryEntry& e) {
  if (e.sortNumber == 0 || e.lineBefore == e.lineAfter) return false;
  HistoryEntry next;
  const int32_t after = NextOfLine(h, e, &next) ? next.lineBefore : StoredLineChecksum(pid, e.sortNumber);
  return after != e.lineAfter && after == e.lineBefore;
}

// Removes entry `sequence` (the history's buffer is used).
int RemoveEntry(rt::File& h, int32_t sequence) {
  h.Clear();
  h.Field(HIS::SEQUENCE).SetNumber(rt::Decimal::FromInt(sequence));
  int rc = h.Get(HIS::SEQUENCEKEY);
  return rc == rt::ErrNone ? h.Delete() : rc;
}

// Runs `body` in a transaction over the history and PIDetail, in the
// order every change takes them (or, not `locked`, outside any); -1 when
// it could not start.
template <class Body>
int InBothFiles(Body body, bool locked = true) {
  CountHistoryFileAccess* access = CountHistoryAccess();
  PIDetailFileAccess* lines = PIDetailAccess();
  if (!access || !lines) return -1;
  if (access->OpenFile() != kit::SevBenign) return -1;
  if (lines->OpenFile() != kit::SevBenign) {
    access->CloseFile();
    return -1;
  }
  access->ClaimFile(kit::UseBorrow);
  lines->ClaimFile(kit::UseBorrow);
  rt::File& h = *access->FILE;
  rt::File& pid = *lines->FILE;
  int result = -1;
  const long hState = h.GetState();
  const long pState = pid.GetState();
  if (!locked) {
    result = body(h, pid);
  } else if (kit::EnrolFile(&h) == 0 && kit::EnrolFile(&pid) == 0 && kit::BeginTransaction(2) == 0) {
    result = body(h, pid);
    if (result < 0) {
      kit::RollbackTransaction();
    } else if (kit::CommitTransaction() != 0) {
      result = -1;
    }
  } else {
    kit::DropEnrolment();
  }
  h.RestoreState(hState);
  h.FreeState(hState);
  pid.RestoreState(pState);
  pid.FreeState(pState);
  lines->CloseFile();
  access->CloseFile();
  return result;
}

std::atomic<bool> repaired{false};

}  // namespace

CountHistoryFileAccess* CountHistoryAccess() { return HistoryObjects::Access(); }
CountHistoryRelationLinks* CountHistoryRelations() { return HistoryObjects::Relations(); }

// ---------------------------------------------------------------------------

void CountHistoryFileAccess::Prepare() {
  PrepareDictionaryAccess(*this, CountHistory(), "CountHistory");
  HistoryObjects::Access() = this;
}

kit::Severity CountHistoryFileAccess::ClaimFile(int useType) {
  if (useType != kit::UseEnsureOpen) ClaimFile(kit::UseEnsureOpen);
  if (useType == kit::UseEnsureOpen && !INITIALIZED) {
    SetUpDictionaryAccess(*this, CountHistory());
    // The sequence numbers itself: the last one + 1, inside the
    // transaction that holds the file.
    DeclareKey(HIS::SEQUENCEKEY, CountHistoryKeyDescription(HIS::SEQUENCEKEY), 1);
    for (int key = HIS::LINEKEY; key <= HIS::REQUESTKEY; ++key) DeclareKey(key, CountHistoryKeyDescription(key), 0);
  }
  return FileAccess::ClaimFile(useType);
}

void CountHistoryFileAccess::Shutdown() { HistoryObjects::ShutDown(*this); }

kit::Severity CountHistoryFileAccess::ReportLastError() { return ReportDictionaryError(*this, DisplayName()); }

void CountHistoryRelationLinks::PrepareLinks() { HistoryObjects::PrepareLinks(*this); }

void CountHistoryRelationLinks::DeclareRelations() {}

void CountHistoryRelationLinks::Shutdown() { HistoryObjects::ShutDown(*this); }

void OpenCountHistory() { HistoryObjects::Open(); }

void CloseCountHistory() {
  if (!HistoryObjects::Relations()) return;
  if (HistoryHeld() && CountHistoryAccess()) CountHistoryAccess()->CloseFile();
  HistoryHeld() = false;
  HistoryObjects::Close();
}

// ---------------------------------------------------------------------------

namespace {

std::string OrOuter(std::string mine, const std::string HistoryScope::*field) {
  const HistoryScope* outer = InnermostScope();
  return mine.empty() && outer ? outer->*field : mine;
}

}  // namespace

HistoryScope::HistoryScope(std::string a, std::string s, std::string u, std::string r, std::string c)
    : action(std::move(a)),
      station(OrOuter(std::move(s), &HistoryScope::station)),
      user(OrOuter(std::move(u), &HistoryScope::user)),
      requestId(OrOuter(std::move(r), &HistoryScope::requestId)),
      change(std::move(c)),
      outer_(InnermostScope()) {
  InnermostScope() = this;
}

HistoryScope::~HistoryScope() { InnermostScope() = outer_; }

const HistoryScope* CurrentHistoryScope() { return InnermostScope(); }

// ---------------------------------------------------------------------------

kit::Severity EnrolCountHistory() {
  CountHistoryRelationLinks* relations = CountHistoryRelations();
  if (!relations) return kit::SevFatal;
  // Before the first entry of this process, and never inside another
  // transaction, which the repair's own would swallow.
  if (kit::NoTransactionUnderWay() && !repaired.exchange(true)) RepairCountHistory();
  if (!HistoryHeld()) {
    if (CountHistoryAccess()->OpenFile() != kit::SevBenign) return kit::SevNotify;
    HistoryHeld() = true;
  }
  return relations->EnrolInTransaction();
}

kit::Severity WriteHistoryEntry(HistoryEntry& e) {
  CountHistoryFileAccess* access = CountHistoryAccess();
  if (!access) return kit::SevFatal;
  if (access->ClaimFile(kit::UseBorrow) != kit::SevBenign) return kit::SevFatal;
  if (e.station.empty()) e.station = rt::HostName();
  if (e.user.empty()) e.user = ProcessLogin();
  e.time = rt::IsoUtc(rt::UtcMilliseconds());
  rt::File& h = *access->FILE;
  // On the server, stations writing entries for different lines do not
  // wait for each other, so two can take the same next number: the second
  // waits for the first's commit, is refused, and numbers again from the
  // entry the first committed.  (On SQLite the write lock orders them.)
  // Where the driver finds the number with the add, an entry costs one
  // statement (on the server one round trip) instead of a read of the
  // last entry and an add; three tries a round, as the file access
  // object's numbering makes.
  const bool numbersOnAdd = h.NumbersOnAdd();
  kit::Severity r = kit::SevNotify;
  for (int round = 0; round < kNumberingRounds; ++round) {
    h.Clear();
    e.sequence = 0;
    PutHistoryEntry(h, e);
    if (numbersOnAdd) {
      int code = rt::ErrNone;
      for (int attempt = 0; attempt < 3; ++attempt) {
        code = h.AddNumbered(HIS::SEQUENCE);
        if (code == rt::ErrNone) break;
      }
      r = code == rt::ErrNone ? kit::SevBenign : kit::SevNotify;
      if (r != kit::SevBenign) access->SetLastError(kit::kMsgAutoNumberFailed);
    } else {
      r = access->TryAddRecord();
    }
    // Only a number another station took is numbered again.
    if (r == kit::SevBenign || access->LASTERROR != kit::kMsgAutoNumberFailed || !h.Duplicate(HIS::SEQUENCEKEY)) break;
  }
  if (r != kit::SevBenign) return r;
  e.sequence = static_cast<int32_t>(h.Field(HIS::SEQUENCE).Number().ToInt());
  return kit::SevBenign;
}

kit::Severity WriteHistoryEntries(std::vector<HistoryEntry>& entries) {
  // One by one, each numbered as it is added: a batch through the driver's
  // fast path was seen to report refusals for entries it had added, and an
  // entry twice is worse than a slower import.
  const std::string station = rt::HostName(), user = ProcessLogin();
  for (HistoryEntry& e : entries) {
    if (e.station.empty()) e.station = station;
    if (e.user.empty()) e.user = user;
    kit::Severity r = WriteHistoryEntry(e);
    if (r != kit::SevBenign) return r;
  }
  return kit::SevBenign;
}

kit::Severity WriteHistoryEntryAlone(HistoryEntry& e) {
  if (EnrolCountHistory() != kit::SevBenign) {
    kit::DropEnrolment();
    return kit::SevNotify;
  }
  if (kit::BeginTransaction(10) != 0) return kit::SevNotify;
  if (WriteHistoryEntry(e) != kit::SevBenign) {
    kit::RollbackTransaction();
    return kit::SevNotify;
  }
  return kit::CommitTransaction() == 0 ? kit::SevBenign : kit::SevNotify;
}

void TakeBackHistoryEntry(const HistoryEntry& e) {
  if (e.sequence == 0) return;
  // The failed COMMIT's reason is what the user must hear, not this.
  const int code = rt::ErrorCodeNow();
  const std::string text = rt::ErrorTextNow();
  const std::string fileCode = rt::FileErrorCodeNow();
  const std::string fileText = rt::FileErrorTextNow();
  InBothFiles([&](rt::File& h, rt::File& pid) {
    h.Clear();
    h.Field(HIS::SEQUENCE).SetNumber(rt::Decimal::FromInt(e.sequence));
    if (h.Get(HIS::SEQUENCEKEY) != rt::ErrNone) return 0;  // it went with the rest
    const HistoryEntry stored = GetHistoryEntry(h);
    // An entry of no one line (an import's summary) has nothing to show
    // for it: it goes.  A line's entry goes unless the line has the change.
    const bool gone = stored.sortNumber == 0 || NeverReachedLine(h, pid, stored);
    return gone ? (RemoveEntry(h, e.sequence) == rt::ErrNone ? 1 : -1) : 0;
  });
  rt::SetError(code, text);
  if (!fileCode.empty() || !fileText.empty()) rt::SetFileError(code, fileCode, fileText);
}

bool FindHistoryByRequest(std::string_view requestId, HistoryEntry* found) {
  CountHistoryFileAccess* access = CountHistoryAccess();
  if (!access || requestId.empty() || access->OpenFile() != kit::SevBenign) return false;
  access->ClaimFile(kit::UseBorrow);
  rt::File& h = *access->FILE;
  const long state = h.GetState();
  bool hit = false;
  h.Clear();
  h.Field(HIS::REQUESTID).SetText(requestId);
  h.Field(HIS::SEQUENCE).Clear(rt::ClearTo::Highest);
  if (h.SetFromRecord(HIS::REQUESTKEY) == rt::ErrNone && h.Previous() == rt::ErrNone) {
    HistoryEntry e = GetHistoryEntry(h);
    if (e.requestId == requestId) {
      hit = true;
      if (found) *found = e;
    }
  }
  h.RestoreState(state);
  h.FreeState(state);
  access->CloseFile();
  return hit;
}

int RepairCountHistory() {
  // On the server both files are one transaction: nothing to repair.
  if (rt::OnDatabaseServer()) return 0;
  // A first look without the write locks, so that stations starting up
  // hold up nobody: what it finds (rarely anything) is looked at again
  // under both locks, where no station can be between its two commits.
  std::vector<HistoryEntry> suspects;
  int looked = InBothFiles(
      [&](rt::File& h, rt::File& pid) {
        std::vector<HistoryEntry> newest;
        if (h.Set(HIS::SEQUENCEKEY) != rt::ErrNone) return 0;
        while (static_cast<int>(newest.size()) < kRepairWindow && h.Previous() == rt::ErrNone) {
          newest.push_back(GetHistoryEntry(h));
        }
        for (const HistoryEntry& e : newest) {
          if (NeverReachedLine(h, pid, e)) suspects.push_back(e);
        }
        return 0;
      },
      false);
  if (looked < 0 || suspects.empty()) return looked;
  return InBothFiles([&](rt::File& h, rt::File& pid) {
    int removed = 0;
    for (const HistoryEntry& e : suspects) {
      if (!NeverReachedLine(h, pid, e)) continue;
      if (RemoveEntry(h, e.sequence) != rt::ErrNone) return -1;
      ++removed;
    }
    return removed;
  });
}

}  // namespace app
