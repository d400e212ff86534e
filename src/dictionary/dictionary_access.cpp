/*
 * Holds the shared bodies that the dictionary's access objects call from their own overrides.
 * Preparing binds an object to the calling thread's file instance and record buffer; the set-up of
 * its first claim follows later. A failure report goes to the kit unless the captured driver error
 * shows that the server was lost, in which case one of two messages of its own is used.
 */
#include "dictionary/dictionary_access.h"

#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file.h"

namespace app {

void PrepareDictionaryAccess(kit::FileAccess& access, const rt::FileDecl& decl, const char* name) {
  // Cleared so that the next claim runs the set-up and declares the keys again.
  access.INITIALIZED = 0;
  rt::File& file = decl.Instance();
  access.BUFFER = kit::RecordRef{file.Record(), &decl.Layout(), file.RecordSize()};
  access.FILENAMEVALUE = name;
  access.ERRORS = DictionaryErrorReporter();
  access.FILE = &file;
  // The qualified name bypasses virtual dispatch; a plain Prepare() would re-enter the override
  // that called this function, without end.
  access.kit::FileAccess::Prepare();
}

void SetUpDictionaryAccess(kit::FileAccess& access, const rt::FileDecl& decl) {
  access.INUSEFILE = 1;
  access.Setup(&decl.Instance(), DictionaryErrorReporter());
  access.CREATE = 1;
  access.LOCKRECOVER = 10;
}

namespace {

void RegisterServerMessages(kit::ErrorReporter& errors) {
  kit::ErrorEntryCopy entry;
  // The reporter's table is shared and this runs at each such report, so a message is registered
  // only when its number is not found there.
  if (errors.CopyErrorEntry(kErrConnectionLost, entry) != kit::SevBenign) {
    errors.RegisterError(kErrConnectionLost,
                         "The connection to the database server was lost while working on the %File file; nothing "
                         "was changed. Try again: the next operation connects again.|Error: %ErrorText.",
                         "Connection Lost", kit::SevNotify, "");
  }
  if (errors.CopyErrorEntry(kErrOutcomeUnknown, entry) != kit::SevBenign) {
    errors.RegisterError(kErrOutcomeUnknown,
                         "The connection to the database server was lost while the change to %File was being saved, "
                         "and the server could not be asked whether it was: outcome unknown: look at the line "
                         "(%Message).|Error: %ErrorText.",
                         "Outcome Unknown", kit::SevNotify, "");
  }
}

// The messages of a failed read or write, which a lost server explains;
// a question (delete? save?) or another station's change is never one.
bool ServerCanCause(int message) {
  switch (message) {
    case kit::kMsgRecordRetrievalError:
    case kit::kMsgRecordInsertError:
    case kit::kMsgRecordChangedOrDeleted:
    case kit::kMsgRecordNotDeleted:
    case kit::kMsgTransactionCancelled:
    case kit::kMsgRecordNotUpdated:
      return true;
    default:
      return false;
  }
}

}  // namespace

kit::Severity ReportDictionaryError(kit::FileAccess& access, const std::string& line) {
  kit::ErrorReporter* errors = access.ERRORS;
  // The null test comes first because the captured codes are read through the reporter.
  if (errors == nullptr || !ServerCanCause(access.LASTERROR) || errors->CapturedErrorCode() != rt::ErrDriver) {
    return access.kit::FileAccess::ReportLastError();
  }
  const std::string code = errors->CapturedFileErrorCode();
  // Tested apart from a plain loss because the change may have been saved: a failed update with
  // such a code ends in kErrOutcomeUnknown, naming the line to look at, not in the message that
  // says nothing was changed.
  const bool unknown = rt::OutcomeUnknown(code);
  if (!unknown && !rt::ServerLost(code)) return access.kit::FileAccess::ReportLastError();
  RegisterServerMessages(*errors);
  // The captured failure stays what %ErrorText shows.
  errors->NoteFile(access.DisplayName());
  if (unknown) {
    // Fills %Message, so it must come before HandleError.
    errors->NoteMessageText(line);
    return errors->HandleError(kErrOutcomeUnknown);
  }
  return errors->HandleError(kErrConnectionLost);
}

}  // namespace app
