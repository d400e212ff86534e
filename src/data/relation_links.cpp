// RelationLinks: life cycle, the open and close walks, quick scans and
// transactions.  The update and delete rules are in relation_rules.cpp.
#include "data/relation_links.h"

#include "data/file_access.h"
#include "data/file_registry.h"
#include "data/transaction.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"

namespace kit {

// The number of the thread's current walk over related files. An object whose LASTTOUCHED equals
// it has been visited in this walk; a new top-level walk raises the number, which unmarks them all
// at once.
int32_t& RelationPass() {
  thread_local int32_t pass = 0;
  return pass;
}

RelationLinks::RelationLinks() { DEFEREDRELATIONSDONE = 0; }

RelationLinks::~RelationLinks() { RelationLinks::Shutdown(); }

void RelationLinks::Setup(FileAccess* access, bool useTransactions) {
  ME = access;
  RELATIONS = std::make_unique<std::vector<Relation>>();
  USELOGOUT = useTransactions ? 1 : 0;
  LOGOUTTIMEOUT = 2;
  ThreadFileRegistry().RegisterRelationLinks(this);
}

void RelationLinks::Shutdown() {
  // RELATIONS exists from Setup until Shutdown, so a null here means there is nothing to undo.
  // That lets the destructor follow an explicit Shutdown.
  if (!RELATIONS) return;
  if (FileRegistry* r = FindThreadFileRegistry()) r->UnregisterRelationLinks(this);
  for (auto& rel : *RELATIONS) {
    if (rel.FIELDS) rel.FIELDS->Shutdown();
  }
  RELATIONS.reset();
}

void RelationLinks::EnsureRelations() {
  // Relations are declared on first need and once only, so a later call cannot append them a
  // second time.
  if (DEFEREDRELATIONSDONE) return;
  DeclareRelations();
  DEFEREDRELATIONSDONE = 1;
}

void RelationLinks::DeclareRelations() {}

Severity RelationLinks::EnrolJournal() { return SevBenign; }
Severity RelationLinks::RecordChange(uint8_t) { return SevBenign; }
void RelationLinks::ChangeNotCommitted() {}

void RelationLinks::AddRelation(RelationLinks* related, uint8_t updateMode, uint8_t deleteMode, int hisKey,
                                const std::vector<std::pair<int, int>>& links) {
  // Both sides need an access object, because each field pair refers to the two record buffers.
  // Otherwise the relation is left out without a message.
  if (!RELATIONS || !related || !ME || !related->ME) return;
  Relation rel;
  rel.FILE = related;
  rel.FIELDS = std::make_unique<BufferedFieldPairList>();
  rel.FIELDS->Setup();
  for (auto [mine, theirs] : links) rel.FIELDS->AppendPair(ME->BufferField(mine), related->ME->BufferField(theirs));
  rel.HISKEY = hisKey;
  rel.UPDATEMODE = updateMode;
  rel.DELETEMODE = deleteMode;
  RELATIONS->push_back(std::move(rel));
}

void RelationLinks::RememberLinks() {
  EnsureRelations();
  if (!RELATIONS) return;
  for (auto& rel : *RELATIONS) rel.FIELDS->SetBufferFromLeft();
}

// Passing this object makes the undo delete the record's children along with it.
Severity RelationLinks::UndoAutoNumber() { return ME ? ME->UndoAutoNumber(this) : SevBenign; }

// ---------------------------------------------------------------------------
// Walks

Severity RelationLinks::Walk(bool opening, bool nested) {
  int32_t& pass = RelationPass();
  if (!nested) {
    ++pass;
  } else if (LASTTOUCHED == pass) {
    // This ends cycles. If A leads to B and B back to A, a walk with pass 5 marks A and B with 5,
    // and the second arrival at A returns here.
    return SevBenign;
  }
  LASTTOUCHED = pass;
  // Copied because a cycle can lead back to this object: that inner OpenAll clears FORCINGOPEN
  // although the loop below is still running.
  bool forcing = FORCINGOPEN != 0;
  Severity result = SevBenign;
  if (ME) {
    if (opening) {
      result = ME->OpenFile();
      // The top file is claimed as well, which opens a lazy file physically.
      if (!nested) result = ME->ClaimFile(UseBorrow);
    } else {
      result = ME->CloseFile();
    }
  }
  // A related object reached without forcing does not declare its own relations, so a lazy open
  // goes no further than relations already declared.
  if (!nested || forcing) EnsureRelations();
  if (!RELATIONS) return result;
  for (auto& rel : *RELATIONS) {
    if (result != SevBenign) break;
    FileAccess* theirs = rel.FILE->ME;
    // The count shows whether the related walk really opened or closed the file. A rise from 2 to
    // 3 adds one to OPENED; an object already visited leaves both as they were.
    int32_t before = theirs ? theirs->OpenCount() : 0;
    if (opening) {
      result = forcing ? rel.FILE->ForceOpen(true) : rel.FILE->OpenAll(true);
      // CloseAll follows a relation only while OPENED is above 0, so opens made by others are not
      // closed from here.
      if (theirs && theirs->OpenCount() > before) ++rel.OPENED;
    } else if (rel.OPENED > 0) {
      result = rel.FILE->CloseAll(true);
      if (theirs && theirs->OpenCount() < before) --rel.OPENED;
    }
  }
  return result;
}

Severity RelationLinks::OpenAll(bool nested) {
  if (ME && !ME->LAZYOPEN) FORCINGOPEN = 1;
  Severity r = Walk(true, nested);
  FORCINGOPEN = 0;
  return r;
}

Severity RelationLinks::ForceOpen(bool nested) {
  // OpenAll does not clear the flag before its walk, so the forcing holds for a lazy object too.
  FORCINGOPEN = 1;
  return OpenAll(nested);
}

Severity RelationLinks::CloseAll(bool nested) { return Walk(false, nested); }

void RelationLinks::SetFastScan(bool on, int scope) {
  if (ME && ME->IsOpen() && ME->FILE) ME->FILE->Send(on ? "QUICKSCAN=on" : "QUICKSCAN=off");
  if (scope == 0) return;
  int32_t& pass = RelationPass();
  // The top call starts a new pass and then adds the nested bit, so the related objects join this
  // pass instead of starting their own.
  if (!(scope & kFastScanNested)) {
    ++pass;
    scope |= kFastScanNested;
  } else if (LASTTOUCHED == pass) {
    return;
  }
  LASTTOUCHED = pass;
  EnsureRelations();
  if (!RELATIONS) return;
  const int choose = scope & kFastScanChoice;
  for (auto& rel : *RELATIONS) {
    // A HISKEY of 0 means the relation has no key on the related file. Any other choice value
    // takes every relation.
    const bool chosen = choose == kFastScanWithoutHisKey ? rel.HISKEY == 0
                        : choose == kFastScanWithHisKey  ? rel.HISKEY != 0
                                                         : true;
    if (chosen) rel.FILE->SetFastScan(on, scope);
  }
}

// ---------------------------------------------------------------------------
// Transactions

// By the transaction that was started, not by this object's setting: a
// dependent without transactions of its own still ends its parent's.
void RelationLinks::Rollback() {
  if (TransactionStarted()) RollbackTransaction();
}

Severity RelationLinks::EnrolInTransaction() {
  if (!ME) return SevBenign;
  ME->ClaimFile(UseBorrow);
  if (!USELOGOUT) return SevBenign;
  rt::File* f = ME->FILE;
  // An alias enrols its main's file, so the test below finds it already enrolled if the main or
  // another alias came first.
  if (ME->ALIASEDFILE && ME->ALIASEDFILE->FILE) f = ME->ALIASEDFILE->FILE;
  if (InTransaction(f)) return SevBenign;
  int code = EnrolFile(f);
  if (code == rt::ErrNone) return SevBenign;
  if (code == rt::ErrNotSupported) {
    USELOGOUT = 0;  // for good: the driver has no transactions
    return SevBenign;
  }
  ME->ReportError(kMsgTransactionCancelled);
  return SevNotify;
}

Severity RelationLinks::PrepareTransaction() {
  Severity r = USELOGOUT ? EnrolJournal() : SevBenign;
  if (r == SevBenign) r = EnrolInTransaction();
  if (r != SevBenign) return r;
  EnsureRelations();
  if (!RELATIONS) return SevBenign;
  for (auto& rel : *RELATIONS) {
    // Only these two modes make an update here write to the related file, so other relations need
    // not be enrolled.
    if (rel.UPDATEMODE == RuleCascade || rel.UPDATEMODE == RuleClear) {
      r = rel.FILE->PrepareTransaction();
      if (r != SevBenign) return r;
    }
  }
  return SevBenign;
}

Severity RelationLinks::PrepareDeleteTransaction() {
  Severity r = USELOGOUT ? EnrolJournal() : SevBenign;
  if (r == SevBenign) r = EnrolInTransaction();
  if (r != SevBenign) return r;
  EnsureRelations();
  if (!RELATIONS) return SevBenign;
  for (auto& rel : *RELATIONS) {
    // A cascade deletes the related records, so their own delete rules must be prepared as well.
    // Clearing merely updates them, which calls for the update preparation.
    if (rel.DELETEMODE == RuleCascade) {
      r = rel.FILE->PrepareDeleteTransaction();
    } else if (rel.DELETEMODE == RuleClear) {
      r = rel.FILE->PrepareTransaction();
    }
    if (r != SevBenign) return r;
  }
  return SevBenign;
}

Severity RelationLinks::EarlyExit(Severity r) {
  // Whatever failed, the thread is left with no transaction and nothing
  // enrolled for one, so that its next update starts clean.
  if (began_ && TransactionStarted()) RollbackTransaction();
  began_ = false;
  DropEnrolment();
  // Balances the caller's OpenAll, after the rollback has ended the transaction on these files.
  // The severity is handed back unchanged, so a caller can return this call's result directly.
  CloseAll(false);
  return r;
}

// Counted separately for each thread, from 0; the reference lets callers change the count in
// place.
int32_t& RelationRefusals() {
  thread_local int32_t refusals = 0;
  return refusals;
}

}  // namespace kit
