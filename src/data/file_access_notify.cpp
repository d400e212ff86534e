// FileAccess: the driver's notifications around every file operation and
// the hooks they reach.
#include <cstdlib>

#include "data/file_access.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"

namespace kit {

bool FileAccess::BeforeDriverCall(int op, const rt::DriverParams& params, std::string& errorCode,
                                  std::string& errorText) {
  if (op == rt::OpInstanceEnd) {
    ++INCALLBACK;
    if (params.Word(rt::DriverParams::kInstanceEnd) == 0) {
      CleanUp();
      // The instance is going away: nothing may reach it after this.
      if (FILE) FILE->UnregisterCallback(FILECALLBACKINTERFACE);
      // Cleared only after the callback is unregistered, which still needs the pointer. Later
      // calls such as CurrentPosition test FILE and then return empty results.
      FILE = nullptr;
    }
    --INCALLBACK;
  }
  return OnBeforeOperation(op, params, errorCode, errorText);
}

bool FileAccess::AfterDriverCall(int op, const rt::DriverParams& params, std::string& errorCode,
                                 std::string& errorText) {
  // A record write ends the period that BLOBCHANGED covers. Blob writes reported afterwards set it
  // again below.
  if (rt::IsInsertOp(op) || rt::IsDeleteOp(op) || rt::IsUpdateOp(op)) BLOBCHANGED = 0;
  if (rt::IsReadOp(op) && SAVEPREVIOUSBUFFER && BUFFER.address) {
    // The copy is trimmed like a saved record piece: trailing blanks go, but one character stays,
    // so a blank record is kept as " ". This happens before the hooks run, so they already see the
    // new copy.
    std::string copy(reinterpret_cast<const char*>(BUFFER.address), BUFFER.length);
    while (copy.size() > 1 && copy.back() == ' ') copy.pop_back();
    if (copy.empty()) copy = " ";
    PREVIOUSBUFFER = std::make_unique<std::string>(std::move(copy));
  }
  if (op == rt::OpBlobWrite) BLOBCHANGED = 1;
  // For a property change the parameter text holds the property's number. Text that is not a
  // number becomes 0.
  if (op == rt::OpPropertySet && std::atoi(std::string(params.Text()).c_str()) == rt::PropBlobChanged) {
    BLOBCHANGED = 1;
  }
  return OnAfterOperation(op, params, errorCode, errorText);
}

bool FileAccess::OnBeforeOperation(int op, const rt::DriverParams& params, std::string& errorCode,
                                   std::string& errorText) {
  if (INVIEW) return true;  // nested in a view's operation
  // The view's own operation sets the flag and still reaches its hook. Operations nested inside it
  // return above, so the hooks run once for the view and not again for each inner step.
  if (params.ByView()) INVIEW = 1;
  if (rt::IsDeleteOp(op)) return OnBeforeDelete(errorCode, errorText);
  if (rt::IsInsertOp(op)) {
    return OnBeforeInsert(op, params.Word(rt::DriverParams::kRecordLength), errorCode, errorText);
  }
  if (rt::IsUpdateOp(op)) {
    return OnBeforeUpdate(params.Word(rt::DriverParams::kVersion), params.Word(rt::DriverParams::kRecordLength),
                          errorCode, errorText);
  }
  return true;
}

bool FileAccess::OnAfterOperation(int op, const rt::DriverParams& params, std::string& errorCode,
                                  std::string& errorText) {
  if (INVIEW) {
    // An inner operation ends here without a hook and leaves the flag set. Only the notification
    // that comes from the view clears it and goes on to the hook.
    if (!params.ByView()) return true;
    INVIEW = 0;
  }
  if (rt::IsDeleteOp(op)) return OnAfterDelete(errorCode, errorText);
  if (rt::IsInsertOp(op)) return OnAfterInsert(errorCode, errorText);
  if (rt::IsUpdateOp(op)) return OnAfterUpdate(errorCode, errorText);
  return true;
}

// The default hooks do nothing and return true, the same answer the dispatch gives for operations
// that have no hook. Subclasses override the ones they need.
bool FileAccess::OnBeforeDelete(std::string&, std::string&) { return true; }
bool FileAccess::OnAfterDelete(std::string&, std::string&) { return true; }
bool FileAccess::OnBeforeInsert(int, int32_t, std::string&, std::string&) { return true; }
bool FileAccess::OnAfterInsert(std::string&, std::string&) { return true; }
bool FileAccess::OnBeforeUpdate(int32_t, int32_t, std::string&, std::string&) { return true; }
bool FileAccess::OnAfterUpdate(std::string&, std::string&) { return true; }

}  // namespace kit
