#include "dictionary/pidetail_access.h"

#include <atomic>
#include <optional>

#include "data/transaction.h"
#include "dictionary/count_history_access.h"
#include "dictionary/dictionary_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/review_status_access.h"
#include "dictionary/thread_file_objects.h"
#include "errors/message_numbers.h"
#include "runtime/data/any_ref.h"
#include "runtime/storage/file.h"

namespace app {
namespace {

std::atomic<kit::ErrorReporter*> dictionaryErrors{nullptr};

using LineObjects = ThreadFileObjects<PIDetailFileAccess, PIDetailRelationLinks>;

}  // namespace

void SetDictionaryErrorReporter(kit::ErrorReporter* errors) { dictionaryErrors = errors; }
kit::ErrorReporter* DictionaryErrorReporter() { return dictionaryErrors; }

PIDetailFileAccess* PIDetailAccess() { return LineObjects::Access(); }
PIDetailRelationLinks* PIDetailRelations() { return LineObjects::Relations(); }

// ---------------------------------------------------------------------------

void PIDetailFileAccess::Prepare() {
  PrepareDictionaryAccess(*this, PIDetail(), "PIDetail");
  LineObjects::Access() = this;
}

kit::Severity PIDetailFileAccess::ClaimFile(int useType) {
  if (useType != kit::UseEnsureOpen) ClaimFile(kit::UseEnsureOpen);
  if (useType == kit::UseEnsureOpen && !INITIALIZED) {
    SetUpDictionaryAccess(*this, PIDetail());
    for (int key = PID::PISORTKEY; key <= PID::PIDEPTKEY; ++key) DeclareKey(key, PIDetailKeyDescription(key), 0);
  }
  return FileAccess::ClaimFile(useType);
}

kit::Severity PIDetailFileAccess::AddRecord() { return AddLine(true); }
kit::Severity PIDetailFileAccess::TryAddRecord() { return AddLine(false); }

kit::Severity PIDetailFileAccess::AddLine(bool report) {
  PIDetailRelationLinks* relations = PIDetailRelations();
  // A caller that frames its own transaction (the import) writes its own
  // entries; a thread without the history has none to write.
  if (relations == nullptr || relations->ME != this || CountHistoryAccess() == nullptr ||
      !kit::NoTransactionUnderWay()) {
    return report ? FileAccess::AddRecord() : FileAccess::TryAddRecord();
  }
  if (ClaimFile(kit::UseBorrow) != kit::SevBenign) return kit::SevFatal;
  std::optional<HistoryScope> insert;
  if (CurrentHistoryScope() == nullptr) insert.emplace(kHistoryInsert);
  if (HASAUTOINC && AUTOINCDONE) {
    // Numbered and stored already: completing it is a change of that line.
    kit::Severity r = relations->UpdateWithChildren(false);
    if (r == kit::SevBenign) AUTOINCDONE = 0;
    return r;
  }
  // The line and its entry in one transaction, the history first; the
  // number, when the key numbers itself, is taken inside it.
  if (relations->EnrolJournal() != kit::SevBenign || relations->EnrolInTransaction() != kit::SevBenign) {
    kit::DropEnrolment();
    return kit::SevNotify;
  }
  if (kit::BeginTransaction(relations->LOGOUTTIMEOUT) != 0) {
    ReportError(kit::kMsgTransactionCancelled);
    return kit::SevNotify;
  }
  kit::Severity r = report ? FileAccess::AddRecord() : FileAccess::TryAddRecord();
  if (r == kit::SevBenign) r = relations->RecordChange(kit::RecordAdded);
  if (r != kit::SevBenign) {
    kit::RollbackTransaction();
    return r;
  }
  if (kit::CommitTransaction() != 0) {
    relations->ChangeNotCommitted();
    SetLastError(kit::kMsgRecordInsertError);
    return report ? ReportLastError() : kit::SevNotify;
  }
  return kit::SevBenign;
}

kit::Severity PIDetailFileAccess::ReportLastError() {
  std::string sku = FILE ? FILE->Field(PID::SKU).Text() : std::string();
  sku.erase(sku.find_last_not_of(' ') + 1);
  return ReportDictionaryError(*this, "SKU " + sku);
}

void PIDetailFileAccess::Shutdown() { LineObjects::ShutDown(*this); }

// ---------------------------------------------------------------------------

void PIDetailRelationLinks::PrepareLinks() { LineObjects::PrepareLinks(*this); }

// A line's review status goes with the line: it is deleted with it, in the
// same transaction.  A sort number is the line's identity, which no window
// changes, so an update leaves the status file out of its transaction: a
// count with many stations at once takes one write lock fewer.
void PIDetailRelationLinks::DeclareRelations() {
  if (ReviewStatusRelations() == nullptr) return;
  AddRelation(ReviewStatusRelations(), kit::RuleNone, kit::RuleCascade, REV::SORTKEY,
              {{PID::SORTNUMBER, REV::SORTNUMBER}});
}

namespace {

rt::Decimal OnHandIn(const std::byte* record) {
  return rt::AnyRef::InRecord(const_cast<std::byte*>(record), *PIDetail().Layout().Field(PID::NEWONHAND)).Number();
}

int32_t SortNumberIn(const std::byte* record) {
  return static_cast<int32_t>(
      rt::AnyRef::InRecord(const_cast<std::byte*>(record), *PIDetail().Layout().Field(PID::SORTNUMBER))
          .Number()
          .ToInt());
}

std::string Trimmed(std::string s) {
  size_t e = s.find_last_not_of(' ');
  s.resize(e == std::string::npos ? 0 : e + 1);
  return s;
}

}  // namespace

void PIDetailRelationLinks::RememberLinks() {
  RelationLinks::RememberLinks();
  if (ME && ME->FILE) before_.assign(reinterpret_cast<const char*>(ME->FILE->Record()), ME->FILE->RecordSize());
}

// Held open like the history, so that no save has to create it (on a full
// disk, say).
void PIDetailRelationLinks::OpenReviewStatusFile() {
  ReviewStatusFileAccess* status = ReviewStatusAccess();
  if (status == nullptr || statusOpen_) return;
  if (status->OpenFile() != kit::SevBenign) return;
  statusOpen_ = true;
  status->ClaimFile(kit::UseBorrow);
}

kit::Severity PIDetailRelationLinks::OpenJournal() {
  CountHistoryFileAccess* history = CountHistoryAccess();
  if (history == nullptr || journalOpen_) return kit::SevBenign;
  // Held until the thread's dictionary closes: a save must not pay for
  // opening the history each time.
  if (history->OpenFile() != kit::SevBenign) return kit::SevNotify;
  journalOpen_ = true;
  return history->ClaimFile(kit::UseBorrow);
}

kit::Severity PIDetailRelationLinks::OpenAll(bool nested) {
  kit::Severity r = RelationLinks::OpenAll(nested);
  if (r == kit::SevBenign && !nested) {
    OpenJournal();
    OpenReviewStatusFile();
  }
  return r;
}

kit::Severity PIDetailRelationLinks::EnrolJournal() {
  if (CountHistoryAccess() == nullptr) return kit::SevBenign;
  if (OpenJournal() != kit::SevBenign) return kit::SevNotify;
  written_ = HistoryEntry{};
  return EnrolCountHistory();
}

kit::Severity PIDetailRelationLinks::RecordChange(uint8_t request) {
  if (CountHistoryAccess() == nullptr || ME == nullptr || ME->FILE == nullptr) return kit::SevBenign;
  // A line numbered for a form and given up before it was filled in was
  // never a count line.
  if (request == kit::RecordRemoved && ME->AUTOINCDONE) return kit::SevBenign;
  rt::File& pid = *ME->FILE;
  const std::byte* now = pid.Record();
  const size_t size = pid.RecordSize();
  const HistoryScope* scope = CurrentHistoryScope();
  HistoryEntry e;
  e.action = scope ? scope->action : request == kit::RecordRemoved ? kHistoryDelete : kHistoryEdit;
  if (scope) {
    e.station = scope->station;
    e.user = scope->user;
    e.requestId = scope->requestId;
  }
  e.sortNumber = SortNumberIn(now);
  e.sku = Trimmed(pid.Field(PID::SKU).Text());
  if (request == kit::RecordRemoved) {
    e.oldOnHand = OnHandIn(now);
    e.lineBefore = LineChecksum(now, size);
  } else if (request == kit::RecordAdded) {
    // A new line: what it holds, against a line with nothing in it.
    std::string blank(size, '\0');
    for (const rt::FieldDesc& d : PIDetail().Layout().Fields()) rt::AnyRef::InRecord(blank.data(), d).Clear();
    e.change = DescribeLineChange(reinterpret_cast<const std::byte*>(blank.data()), now);
    e.newOnHand = OnHandIn(now);
    e.lineAfter = LineChecksum(now, size);
  } else {
    // What RememberLinks saw, if it saw this line.
    const auto* was = reinterpret_cast<const std::byte*>(before_.data());
    const bool known = before_.size() == size && SortNumberIn(was) == e.sortNumber;
    if (known) {
      e.oldOnHand = OnHandIn(was);
      e.lineBefore = LineChecksum(was, size);
      e.change = DescribeLineChange(was, now);
    }
    e.newOnHand = OnHandIn(now);
    e.lineAfter = LineChecksum(now, size);
  }
  if (scope && !scope->change.empty()) e.change = scope->change;
  // Saved from a list, the form or a scan, the line was counted (again):
  // one sent back for a recount is recounted now.
  const bool counted = e.action == kHistoryEdit || e.action == kHistoryScan || e.action == kHistoryChange ||
                       e.action == kHistoryInsert;
  if (request == kit::RecordWritten && counted && NoteLineCounted(e.sortNumber) != kit::SevBenign) {
    if (ReviewStatusAccess()->LASTERROR != 0) ReviewStatusAccess()->ReportLastError();
    return kit::SevNotify;
  }
  if (WriteHistoryEntry(e) != kit::SevBenign) {
    if (CountHistoryAccess()->LASTERROR != 0) CountHistoryAccess()->ReportLastError();
    return kit::SevNotify;
  }
  written_ = e;
  // A form that saves and stays open changes the line again from here.
  before_.assign(reinterpret_cast<const char*>(now), size);
  return kit::SevBenign;
}

void PIDetailRelationLinks::ChangeNotCommitted() { TakeBackHistoryEntry(written_); }

void PIDetailRelationLinks::Shutdown() {
  if (journalOpen_ && CountHistoryAccess() != nullptr) CountHistoryAccess()->CloseFile();
  journalOpen_ = false;
  if (statusOpen_ && ReviewStatusAccess() != nullptr) ReviewStatusAccess()->CloseFile();
  statusOpen_ = false;
  LineObjects::ShutDown(*this);
}

// ---------------------------------------------------------------------------

void OpenDictionary() {
  // The history first and closed last: PIDetail's relations hold it open.
  OpenCountHistory();
  OpenReviewStatus();
  LineObjects::Open();
}

void CloseDictionary() {
  LineObjects::Close();
  CloseReviewStatus();
  CloseCountHistory();
}

}  // namespace app
