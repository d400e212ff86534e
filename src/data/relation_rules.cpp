// RelationLinks: updating and deleting a record together with its
// dependents, by the rules of each relation.
#include "data/busy_cursor.h"
#include "data/file_access.h"
#include "data/relation_links.h"
#include "data/transaction.h"
#include "errors/message_numbers.h"
#include "runtime/storage/file.h"

namespace kit {
namespace {

// ClearKeyFields' last component for "all after the linking ones": beyond
// any key's, since it stops at the key's last.
constexpr int kLastKeyComponent = 22;

bool Active(uint8_t rule) { return rule == RuleClear || rule == RuleRestrict || rule == RuleCascade; }

// Positions `me` on the first record whose linking fields (the right side
// of `pairs`) hold the values now in its buffer.
void SeekLinked(FileAccess& me, int key, const BufferedFieldPairList& pairs) {
  me.ClearKeyFields(key, static_cast<int>(pairs.Count()) + 1, kLastKeyComponent, false);
  me.FILE->SetFromRecord(key);
}

}  // namespace

Severity RelationLinks::UpdateWithChildren(bool fromForm) { return Update(fromForm, nullptr); }

Severity RelationLinks::UpdateWithin(bool fromForm, const std::function<Severity()>& make) {
  return Update(fromForm, &make);
}

Severity RelationLinks::Update(bool fromForm, const std::function<Severity()>* make) {
  Severity r = ForceOpen(false);
  if (r != SevBenign) return EarlyExit(r);
  if (USELOGOUT) {
    r = PrepareTransaction();
    if (r != SevBenign) return EarlyExit(r);
    // PrepareTransaction may have found that the driver has no transactions.
    if (USELOGOUT && BeginTransaction(LOGOUTTIMEOUT) != 0) {
      ME->ReportError(kMsgTransactionCancelled);
      return EarlyExit(SevNotify);
    }
  }
  bool inTransaction = USELOGOUT != 0;
  began_ = inTransaction;
  // Files enrolled under a top file without transactions would otherwise
  // wait for the thread's next, unrelated transaction.
  if (!inTransaction) DropEnrolment();
  if (make != nullptr) {
    r = (*make)();
    if (r != SevBenign) return EarlyExit(r);
  }
  r = ME->TryChangeRecord();
  if (r != SevBenign) {
    if (inTransaction) RollbackTransaction();
    if (fromForm && ME->LASTERROR == kMsgRecordChangedByOther) ME->LASTERROR = kMsgRecordChangedShowingTheirs;
    if (r == SevNotify) ME->ReportLastError();
    const bool conflict =
        ME->LASTERROR == kMsgRecordChangedByOther || ME->LASTERROR == kMsgRecordChangedShowingTheirs;
    r = conflict ? SevNotify : SevAsk;
    return EarlyExit(r);
  }
  EnsureRelations();
  for (auto& rel : *RELATIONS) {
    if (!Active(rel.UPDATEMODE) || rel.FIELDS->LeftEqualsBuffer()) continue;
    r = rel.FILE->UpdateDependents(rel.HISKEY, *rel.FIELDS, rel.UPDATEMODE);
    if (r != SevBenign) {
      // The dependent's buffer has been restored by now, so its fields no
      // longer hold the old link; the remembered values do.
      rel.FIELDS->SetLeftFromBuffer();
      return EarlyExit(r);
    }
  }
  r = RecordChange(RecordWritten);
  if (r != SevBenign) {
    if (inTransaction) RollbackTransaction();
    return EarlyExit(r);
  }
  began_ = false;  // the commit ends the transaction, whatever it answers
  // A commit that fails has undone the change; the user must hear why and
  // keep what they typed, never be told it was saved.
  if (inTransaction && CommitTransaction() != 0) {
    ChangeNotCommitted();
    ME->ReportError(kMsgRecordNotUpdated);
    return EarlyExit(SevNotify);
  }
  CloseAll(false);
  return SevBenign;
}

Severity RelationLinks::UpdateDependents(int key, BufferedFieldPairList& pairs, uint8_t rule) {
  ME->ClaimFile(UseBorrow);
  uint16_t state = ME->SaveFileState();
  ME->FILE->Clear();
  pairs.SetRightFromBuffer();  // the records that pointed to the old values
  SeekLinked(*ME, key, pairs);
  Severity result = SevBenign;
  for (;;) {
    if (ME->TryReadNext() == SevFatal) {
      Rollback();
      ME->ReportLastError();
      result = SevNotify;
      break;
    }
    if (ME->HitEnd() || !pairs.RightEqualsBuffer()) break;
    RememberLinks();
    if (rule == RuleRestrict) {
      ME->SetLastError(kMsgReferencedNoChange);
      Rollback();
      ME->ReportLastError();
      pairs.SetLeftFromBuffer();  // the changed record shows its remembered values again
      result = SevNotify;
      break;
    }
    if (rule == RuleClear) {
      pairs.BlankRight();
    } else if (rule == RuleCascade) {
      pairs.SetRightFromLeft();
    } else {
      break;
    }
    if (WriteDependentChain() != SevBenign) {
      result = SevNotify;
      break;
    }
  }
  ME->RestoreFileState(state, true);
  return result;
}

Severity RelationLinks::WriteDependentChain() {
  EnsureRelations();
  for (auto& rel : *RELATIONS) {
    if (!Active(rel.UPDATEMODE) || rel.FIELDS->LeftEqualsBuffer()) continue;
    if (rel.FILE->UpdateDependents(rel.HISKEY, *rel.FIELDS, rel.UPDATEMODE) != SevBenign) {
      rel.FIELDS->SetLeftFromBuffer();
      return SevNotify;
    }
  }
  if (ME->TryChangeRecord() == SevBenign) return SevBenign;
  Rollback();
  return ME->ReportLastError();
}

Severity RelationLinks::DeleteWithChildren(bool ask) {
  if (ask && ME->ReportError(kMsgConfirmDelete) != SevBenign) return SevCancel;
  for (;;) {
    Severity r = SevBenign;
    {
      BusyCursor busy;  // until the attempt has closed what it opened
      r = DeleteAttempt();
    }
    if (r != SevBenign && retryable_ && ME->ReportError(kMsgDeleteFailedTryAgain) == SevBenign) continue;
    return r;
  }
}

Severity RelationLinks::DeleteAttempt() {
  retryable_ = false;
  const int32_t refusalsBefore = RelationRefusals();
  std::string position = ME->CurrentPosition();
  Severity r = ForceOpen(false);
  if (r != SevBenign) return EarlyExit(r);
  bool inTransaction = false;
  if (USELOGOUT) {
    r = PrepareDeleteTransaction();
    if (r != SevBenign) return EarlyExit(r);
    if (USELOGOUT) {
      if (BeginTransaction(LOGOUTTIMEOUT) != 0) {
        ME->ReportError(kMsgTransactionCancelled);
        return EarlyExit(SevNotify);
      }
      inTransaction = true;
      began_ = true;
    }
  }
  if (!inTransaction) DropEnrolment();
  ME->TryReread(position);
  EnsureRelations();
  for (auto& rel : *RELATIONS) {
    if (!Active(rel.DELETEMODE)) continue;
    r = rel.FILE->DeleteDependents(rel.HISKEY, *rel.FIELDS, rel.DELETEMODE, false);
    // A refused or failed dependent has rolled the transaction back; the
    // record itself must stay.
    if (r != SevBenign) break;
  }
  if (r == SevBenign) {
    if (ME->RemoveRecord(false) != SevBenign) {
      if (inTransaction) RollbackTransaction();
      ME->ReportLastError();
      r = SevNotify;
    } else if ((r = RecordChange(RecordRemoved)) != SevBenign) {
      if (inTransaction) RollbackTransaction();
    } else if (inTransaction && CommitTransaction() != 0) {
      ChangeNotCommitted();
      ME->ReportError(kMsgRecordNotDeleted);  // the record is back: the commit undid the delete
      r = SevNotify;
    }
  }
  if (r != SevBenign && began_ && TransactionStarted()) RollbackTransaction();
  began_ = false;
  CloseAll(false);
  // A refusal under RuleRestrict stays a refusal however often it is tried.
  retryable_ = r != SevBenign && RelationRefusals() == refusalsBefore;
  return r;
}

Severity RelationLinks::DeleteDependents(int key, BufferedFieldPairList& pairs, uint8_t rule, bool ask) {
  ME->ClaimFile(UseBorrow);
  uint16_t state = ME->SaveFileState();
  ME->FILE->Clear();
  pairs.SetRightFromLeft();  // the records that point to the deleted one
  SeekLinked(*ME, key, pairs);
  Severity result = SevBenign;
  for (;;) {
    if (ME->TryReadNext() == SevFatal) {
      Rollback();
      ME->ReportLastError();
      result = SevNotify;
      break;
    }
    if (ME->HitEnd() || !pairs.LeftEqualsRight()) break;
    if (ME->IsRecordDeleted()) continue;
    if (rule == RuleRestrict) {
      ++RelationRefusals();
      ME->SetLastError(kMsgReferencedNoDelete);
      Rollback();
      ME->ReportLastError();
      result = SevNotify;
      break;
    }
    if (rule == RuleClear) {
      RememberLinks();
      pairs.BlankRight();
      if (WriteDependentChain() != SevBenign) {
        result = SevNotify;
        break;
      }
    } else if (rule == RuleCascade) {
      EnsureRelations();
      for (auto& rel : *RELATIONS) {
        if (!Active(rel.DELETEMODE)) continue;
        result = rel.FILE->DeleteDependents(rel.HISKEY, *rel.FIELDS, rel.DELETEMODE, ask);
        if (result != SevBenign) break;
      }
      if (result != SevBenign) break;
      if (ME->RemoveRecord(ask) != SevBenign) {
        Rollback();
        ME->ReportLastError();
        result = SevNotify;
        break;
      }
    } else {
      break;
    }
  }
  ME->RestoreFileState(state, true);
  return result;
}

}  // namespace kit
