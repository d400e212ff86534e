// FileAccess: the record operations, in reporting and Try forms.
#include <cctype>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "errors/error_reporter.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"

namespace kit {

// ---------------------------------------------------------------------------
// Reads

Severity FileAccess::GetByKey(int key) {
  // Any result but SevBenign, a failed claim included, clears the record buffer, so the caller
  // does not go on with values from an earlier read. TryGetByKey leaves the buffer to the caller.
  Severity r = TryGetByKey(key);
  if (r != SevBenign && FILE) FILE->Clear();
  return r;
}

Severity FileAccess::TryGetByKey(int key) {
  if (ClaimFile(UseBorrow) != SevBenign) return SevFatal;
  return FILE->Get(key) == rt::ErrNone ? SevBenign : SevNotify;
}

// The end of the file is SevNotify without a message in both forms. In the Try form a held record
// is SevNotify too, so ATEOF tells the two apart; it is reset before each read.
Severity FileAccess::Read(bool forward, bool report) {
  if (ClaimFile(UseBorrow) != SevBenign) return SevFatal;
  for (;;) {
    ATEOF = 0;
    int code = forward ? FILE->Next() : FILE->Previous();
    switch (code) {
      case rt::ErrNone:
        return SevBenign;
      case rt::ErrNoMoreRecords:
        ATEOF = 1;
        return SevNotify;
      case rt::ErrRecordHeld:
        // The continue belongs to the for loop, not the switch: it reads the following record in
        // the same direction.
        if (SKIPHELDRECORDS) continue;
        SetLastError(kMsgRecordHeld);
        return report ? ReportLastError() : SevNotify;
      default:
        SetLastError(kMsgRecordRetrievalError);
        return report ? ReportLastError() : SevFatal;
    }
  }
}

Severity FileAccess::ReadNext() { return Read(true, true); }
Severity FileAccess::TryReadNext() { return Read(true, false); }
Severity FileAccess::ReadPrevious() { return Read(false, true); }
Severity FileAccess::TryReadPrevious() { return Read(false, false); }

Severity FileAccess::TryReread(std::string_view position) {
  if (ClaimFile(UseBorrow) != SevBenign) return SevFatal;
  return FILE->Reget(position) == rt::ErrNone ? SevBenign : SevNotify;
}

// ---------------------------------------------------------------------------
// Writes

const KeyEntry* FileAccess::NoteDuplicateKey() {
  // Tests the keys in list order and stops at the first one the buffer duplicates. The answer
  // points into KEYS, so it holds only while that list is unchanged; nullptr means no keys or no
  // match.
  if (!KEYS) return nullptr;
  for (const auto& k : *KEYS) {
    if (FILE->Duplicate(k.KEY)) {
      if (ERRORS) ERRORS->NoteKey(KeyName(k));
      return &k;
    }
  }
  return nullptr;
}

Severity FileAccess::Add(bool report) {
  if (ClaimFile(UseBorrow) != SevBenign) return SevFatal;
  if (CheckRecord(nullptr) != SevBenign) return SevNotify;
  int code;
  if (!HASAUTOINC) {
    code = FILE->Add();
  } else if (AUTOINCDONE) {
    code = FILE->Put();  // numbered and inserted already: rewrite it
  } else if (numberWhenAdded_) {
    // Number does the insert itself here, so no FILE->Add follows.
    if (Number(report, true) != SevBenign) return SevNotify;
    code = rt::ErrNone;
  } else {
    // Without numberWhenAdded_ this call inserts the record with the buffer as it stands, so there
    // is nothing left to rewrite.
    if ((report ? AssignAutoNumber() : TryAssignAutoNumber()) != SevBenign) return SevNotify;
    code = rt::ErrNone;
  }
  if (code == rt::ErrNone) {
    // The record is now finished. Were the flag left set, the next Add would rewrite instead of
    // inserting, and UndoAutoNumber would delete a record meant to stay.
    AUTOINCDONE = 0;
    return SevBenign;
  }
  if (code == rt::ErrDuplicateKey) {
    if (!report) {
      SetLastError(kMsgDuplicateKey);
      return SevNotify;
    }
    // The first key the buffer duplicates, compared with every record.
    if (!HASAUTOINC) FILE->GetAt("0");
    if (const KeyEntry* k = NoteDuplicateKey()) ReportErrorWithText(kMsgDuplicateKey, KeyName(*k));
    return SevNotify;
  }
  SetLastError(kMsgRecordInsertError);
  return report ? ReportLastError() : SevNotify;
}

Severity FileAccess::AddRecord() { return Add(true); }
Severity FileAccess::TryAddRecord() { return Add(false); }

Severity FileAccess::Change(bool report) {
  if (ClaimFile(UseBorrow) != SevBenign) return SevFatal;
  if (CheckRecord(nullptr) != SevBenign) return SevAsk;
  // Taken before the Put, because the reread after a conflict needs the place of the record being
  // changed.
  std::string position = CurrentPosition();
  int code = FILE->Put();
  if (code == rt::ErrNone) return SevBenign;
  if (code == rt::ErrChangedByOther) {
    // The runtime's 89 (the record changed since it was read) is the
    // user's message 7, "changed by another station".
    SetLastError(kMsgRecordChangedByOther);
    if (report) ReportLastError();
    // Show the other station's version, and watch it for the next try.
    FILE->Watch();
    // This replaces the buffer with the stored record, so the values the caller tried to write are
    // gone from it.
    TryReread(position);
    return SevNotify;
  }
  SetLastError(kMsgRecordNotUpdated);
  return report ? ReportLastError() : SevNotify;
}

Severity FileAccess::ChangeRecord() { return Change(true); }
Severity FileAccess::TryChangeRecord() { return Change(false); }

Severity FileAccess::RemoveRecord(bool ask) {
  // Any answer but SevBenign cancels before the file is touched. A failed delete only sets the
  // last error; showing it is left to the caller.
  if (ask && ReportError(kMsgConfirmDelete) != SevBenign) return SevCancel;
  if (!FILE || FILE->Delete() != rt::ErrNone) {
    SetLastError(kMsgRecordNotDeleted);
    return SevNotify;
  }
  return SevBenign;
}

// ---------------------------------------------------------------------------
// New records and auto-numbering

Severity FileAccess::PrepareRecord(bool keepBuffer) {
  if (ClaimFile(UseBorrow) != SevBenign) return SevFatal;
  if (ALIASEDFILE) {
    FileAccess& main = *ALIASEDFILE;
    main.OpenFile();
    // Numbering moves the main file and fills its buffer, so its state is saved first and put back
    // once the alias has taken the new record.
    uint16_t state = main.SaveFileState();
    if (keepBuffer) {
      uint16_t mine = SaveRecordBuffer();
      main.RestoreRecordBufferFrom(*this, mine, true);
    }
    Severity result = main.PrepareRecord(keepBuffer);
    if (result == SevBenign) {
      // The alias stands on the main's new record with the main's buffer.
      std::string pos = main.FILE->Position();
      FILE->Reset(0, pos);
      FILE->Next();
      uint16_t theirs = main.SaveRecordBuffer();
      RestoreRecordBufferFrom(main, theirs, true);
      // With the flag copied, a later Add on the alias rewrites the record the main inserted
      // instead of adding a second one, and UndoAutoNumber can remove it.
      AUTOINCDONE = main.AUTOINCDONE;
    }
    main.RestoreFileState(state, true);
    main.CloseFile();
    return result;
  }
  if (!keepBuffer) FILE->Clear();
  InitFields();
  if (HASAUTOINC) {
    // Number returns at once while this flag is set, so it must be cleared before each new record.
    AUTOINCDONE = 0;
    return AssignAutoNumber();
  }
  return SevBenign;
}

// PrepareRecord calls this after the clear and before numbering, so values set here are in the
// buffer when the record is inserted.
void FileAccess::InitFields() {}

namespace {

// The values of components 1..n-1 as "A|B|", compared as the key compares
// them: a case-insensitive key groups "a" with "A".
std::string Prefix(const KeyEntry& key, int n) {
  std::string p;
  for (int c = 1; c < n; ++c) {
    const rt::AnyRef& f = (*key.FIELDS)[c - 1].FIELD;
    std::string text = f.Text();
    if (key.NOCASE && !rt::IsNumeric(f.Type())) {
      for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // The bar keeps component borders apart: "AB" and "C" give "AB|C|", while "A" and "BC" give
    // "A|BC|". With n of 1 the prefix is empty.
    p += text + "|";
  }
  return p;
}

}  // namespace

// Each key with a numbered component gets the highest number in use plus one. With insert set the
// record is also added, and a failed add works out all the numbers again, up to three times a
// round.
Severity FileAccess::Number(bool report, bool insert) {
  if (ClaimFile(UseBorrow) != SevBenign) return SevFatal;
  if (!HASAUTOINC || AUTOINCDONE) return SevBenign;
  for (;;) {
    int attempts = 0;
    int code = rt::ErrNone;
    int64_t lastNumber = 0;
    while (attempts < 3) {
      for (const auto& key : *KEYS) {
        // AUTOINC is the position of the numbered component, counted from 1; 0 means the key has
        // none.
        if (key.AUTOINC == 0 || key.AUTOINC > key.FIELDS->size()) continue;
        if (ERRORS) ERRORS->NoteKey(KeyName(key));
        // The reads below overwrite the buffer. It is restored before the new number is stored, so
        // that number is the only change left in it.
        uint16_t id = SaveRecordBuffer();
        FILE->NoMemo();
        const KeyComponentEntry& comp = (*key.FIELDS)[key.AUTOINC - 1];
        rt::AnyRef fld = comp.FIELD;
        int64_t next = 1;
        int read;
        if (key.FIELDS->size() == 1) {
          FILE->Set(key.KEY);
          read = comp.ASCEND ? FILE->Previous() : FILE->Next();
          // In an ascending key the last record has the highest number: 41 gives 42. A descending
          // key has it first, hence Next. An empty file leaves next at 1.
          if (read == rt::ErrNone) next = fld.Number().ToInt() + 1;
        } else {
          std::string prefix = Prefix(key, key.AUTOINC);
          fld.Clear(rt::ClearTo::Highest);
          FILE->SetFromRecord(key.KEY);
          read = comp.ASCEND ? FILE->Previous() : FILE->Next();
          if (read == rt::ErrNone && Prefix(key, key.AUTOINC) == prefix) next = fld.Number().ToInt() + 1;
        }
        if (read != rt::ErrNone && read != rt::ErrNoMoreRecords) {
          RestoreRecordBuffer(id, true);
          SetLastError(kMsgRecordRetrievalError);
          return report ? ReportLastError() : SevNotify;
        }
        RestoreRecordBuffer(id, true);
        fld.SetNumber(rt::Decimal::FromInt(next));
        lastNumber = next;
      }
      // The numbers stay in the buffer as a preview. AUTOINCDONE is still 0, so Add works them out
      // again.
      if (!insert) return SevBenign;
      code = FILE->Add();
      if (code == rt::ErrNone) {
        // Added whole: nothing is left to rewrite or to take back.
        AUTOINCDONE = numberWhenAdded_ ? 0 : 1;
        lastAutoNumber_ = lastNumber;
        return SevBenign;
      }
      // Another user may have taken the number between the read and the add, so the next attempt
      // reads the highest one afresh.
      ++attempts;
    }
    if (code == rt::ErrDuplicateKey) NoteDuplicateKey();
    SetLastError(kMsgAutoNumberFailed);
    if (!report) return SevNotify;
    // SevBenign as the answer starts another round of three attempts; any other answer gives up.
    if (ReportLastError() != SevBenign) return SevNotify;
  }
}

Severity FileAccess::AssignAutoNumber() { return Number(true, !numberWhenAdded_); }
Severity FileAccess::TryAssignAutoNumber() { return Number(false, !numberWhenAdded_); }

Severity FileAccess::UndoAutoNumber(RelationLinks* relations) {
  if (ClaimFile(UseBorrow) != SevBenign || !HASAUTOINC || !AUTOINCDONE) return SevBenign;
  Severity r = relations ? relations->DeleteWithChildren(false) : RemoveRecord(false);
  // The flag stays set when the delete fails, so the undo can be tried again.
  if (r == SevBenign) AUTOINCDONE = 0;
  return r;
}

// ---------------------------------------------------------------------------
// Validation

namespace {

// Runs `check` on the main file's object with the alias's record in its
// buffer, and puts the main's buffer back afterwards.
template <class Check>
Severity OnMain(FileAccess& alias, bool claim, Check check) {
  FileAccess& main = *alias.ALIASEDFILE;
  if (claim) {
    Severity c = main.ClaimFile(UseBorrow);
    if (c != SevBenign) return c;
  }
  // Saved before the alias's values overwrite it. The restore after the check also discards what
  // the check changed in the main's buffer; nothing is copied back to the alias.
  uint16_t id = main.SaveRecordBuffer();
  uint16_t mine = alias.SaveRecordBuffer();
  main.RestoreRecordBufferFrom(alias, mine, true);
  Severity r = check(main);
  main.RestoreRecordBuffer(id, true);
  return r;
}

}  // namespace

Severity FileAccess::CheckRecord(int* failed) {
  // Handing over the whole record swaps the buffers once rather than once for each field.
  if (ALIASEDFILE) return OnMain(*this, true, [&](FileAccess& m) { return m.CheckRecord(failed); });
  return CheckFields(1, FieldCount(), failed);
}

Severity FileAccess::CheckFields(int first, int last, int* failed) {
  if (ALIASEDFILE) {
    return OnMain(*this, true, [&](FileAccess& m) { return m.CheckFields(first, last, failed); });
  }
  // Stops at the first field refused. *failed is written only then, so on success it keeps the
  // caller's value.
  for (int f = first; f <= last; ++f) {
    Severity r = CheckField(f);
    if (r != SevBenign) {
      if (failed) *failed = f;
      return r;
    }
  }
  return SevBenign;
}

Severity FileAccess::CheckField(int field) { return CheckFieldRule(field, true); }
Severity FileAccess::TryCheckField(int field) { return CheckFieldRule(field, false); }

Severity FileAccess::CheckFieldRule(int field, bool) {
  if (ALIASEDFILE) return OnMain(*this, false, [&](FileAccess& m) { return m.CheckField(field); });
  // Without a rule of its own, a field accepts whatever it holds.
  return SevBenign;
}

bool FileAccess::IsRecordDeleted() { return false; }

}  // namespace kit
