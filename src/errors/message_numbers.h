// The numbers of the default message table (default_errors.cpp), by what
// each message says.  Code that reports or tests a message uses these
// names, so that "error 7" and the text "changed by another station" can
// be found from each other.  The numbers are the users' and the stored
// files': they never change.
//
// The runtime's file error codes (rt::Err..., the driver's answers) are a
// different numbering: FileAccess turns them into these messages, e.g. the
// runtime's 89 (changed by another station since it was read) into
// kMsgRecordChangedByOther.
#pragma once

#include <cstdint>

namespace kit {

enum MessageNumber : uint16_t {
  kMsgRecordRetrievalError = 1,    // "Record Retrieval Error": reading a record failed
  kMsgAccessDeniedReadOnly = 2,    // "Access Denied": no write access, trying read-only
  kMsgRecordAdded = 3,             // "Record Added": add another?
  kMsgRecordInsertError = 4,       // "Record Insert Error"
  kMsgAddNewRecord = 5,            // "Add New Record?": no match found
  kMsgFileCloseError = 6,          // "File Access Error": could not be closed
  kMsgRecordChangedByOther = 7,    // "Record Was Not Updated": changed by another station
  kMsgRecordChangedShowingTheirs = 8,  // the same from a form, which now shows the other's values
  kMsgRecordChangedOrDeleted = 9,  // "Record Retrieval Error": changed or deleted by another station
  kMsgCancelLosesChanges = 10,     // "Changes will be lost!"
  kMsgConfirmDelete = 11,          // "Confirm Delete"
  kMsgFileCreationError = 12,      // "File Creation Error"
  kMsgRecordNotDeleted = 13,       // "Record was not deleted"
  kMsgFormCannotDelete = 14,       // "Invalid Request"
  kMsgDuplicateKey = 15,           // "Duplicate Key Error"
  kMsgMustBeInFile = 16,           // "Field contents error"
  kMsgMustBeInList = 17,           // "Value Error"
  kMsgMustBeInRange = 18,          // "Range Error"
  kMsgMustBeLower = 19,            // "Range Error"
  kMsgMustBeHigher = 20,           // "Range Error"
  kMsgFileLoadError = 21,          // "File Load Error"
  kMsgFormCannotInsert = 23,       // "Invalid Request"
  kMsgTransactionCancelled = 24,   // "Transaction cancelled": LOGOUT could not start it
  kMsgNoRecords = 25,              // "No Records"
  kMsgFileOpenError = 26,          // "File Access Error": could not be opened
  kMsgProcedureNotDefined = 27,    // "Procedure not defined"
  kMsgRecordNotUpdated = 28,       // "Record was not updated": writing the change failed
  kMsgKeyNotBuilt = 29,            // "Key was not built"
  kMsgInvalidKey = 30,             // "Invalid Key": must be rebuilt
  kMsgRecordHeld = 31,             // "Record not read": held by another station
  kMsgReferencedNoDelete = 33,     // "Referential Integrity Delete Error"
  kMsgReferencedNoChange = 34,     // "Referential Integrity Update Error"
  kMsgAutoNumberFailed = 35,       // "Auto Increment Error"
  kMsgDeleteFailedTryAgain = 36,   // "Record Delete Error"
  kMsgUpdateFailedTryAgain = 37,   // "Record Update Error"
  kMsgSaveRecord = 38,             // "Save Record": save the changes?
  kMsgBeginningOfFile = 39,        // "Beginning of File Error"
  kMsgEndOfFile = 40,              // "End of File Error"
  kMsgFormCannotChange = 41,       // "Invalid Request"
  kMsgFileUsedBeforeOpen = 42,     // "File Usage Error"
  kMsgViewOpenError = 43,          // "View Open Error": filter and range limits ignored
  kMsgUnsupportedQbeColumn = 44,   // "Unsupported QBE Column"
  // Beyond the default table (registered by FileAccess when first needed):
  kMsgFileInUse = 54,              // "File In Use": another station holds the whole file for a while
};

}  // namespace kit
