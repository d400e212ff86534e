// "Count Line": the form that adds, corrects or deletes one count line for
// the "Count Lines" list, on the list's thread.
//
// It edits the thread's PIDetail record buffer through PIDetailRelations,
// one prompt and entry per field in the file's own order.  The request
// comes in ThreadRequest, as for any window:
//
//   ThreadRequest() = kit::ReqInsert;   // the list primed the record
//   uint8_t response = RunCountLineForm();
//
// Inserting keeps the form open with a fresh line after each save, so
// found items go in one after another; a change closes it; a delete asks
// "Confirm Delete" over the line and closes.  Closing a changed form asks
// "Save Record".  A new line is marked scanned ("M"), dated today and has
// no old quantity; its sort number is the next free one.
#pragma once

#include <cstdint>

#include "runtime/ui/window_def.h"

namespace app {

inline constexpr const char* kCountLineProcedure = "CountLine";

// Control numbers: entry n edits PIDetail field n (PID::SKU is the SKU's
// entry); its prompt is kCountLinePrompt + n.
inline constexpr int kCountLinePrompt = 20;
inline constexpr int kCountLineOk = 40;
inline constexpr int kCountLineCancel = 41;

// The message shown when a line is saved without a SKU.
inline constexpr uint16_t kErrBlankField = 101;
// The question before a line is added for a SKU already on the list.
inline constexpr uint16_t kErrDuplicateSku = 102;
// The message for a value an entry refuses.
inline constexpr uint16_t kErrValueRefused = 103;

const char* CountLineCaption(uint8_t request);

// The form for a request, its entries bound to the calling thread's
// PIDetail record buffer.
// Blind (blind counting on): Old On Hand has a blank prompt and no entry.
rt::WindowDef CountLineWindowDefinition(uint8_t request, bool blind = false);

// Runs the form for ThreadRequest to its end; answers its response.
uint8_t RunCountLineForm();

}  // namespace app
