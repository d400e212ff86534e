// The codes that travel between a window and whoever opened it: what the
// window is asked to do (Request), how it ended (Response), and the
// navigation a toolbar or an in-place edit asks of the list it serves
// (kept in the thread's toolbar request).
#pragma once

#include <cstdint>

namespace kit {

enum Request : uint8_t {
  ReqNone = 0,     // frames and lists run without a request
  ReqInsert = 1,
  ReqChange = 2,
  ReqDelete = 3,
  ReqSelect = 4,   // pick a record for the caller
  ReqView = 6,     // show a record, never save it
  ReqSave = 7,     // the controller's own: save and stay open
};

enum Response : uint8_t {
  RespNone = 0,
  RespCompleted = 1,
  RespCancelled = 2,
};

enum NavRequest : int32_t {
  NavInsert = 3001,
  NavLast = 3005,
  NavFirst = 3006,
  NavPageDown = 3007,
  NavPageUp = 3008,
  NavNext = 3009,
  NavPrevious = 3010,
};

// The toolbar control that restores a field's remembered value.
inline constexpr int32_t ToolbarHistoryControl = 3012;

}  // namespace kit
