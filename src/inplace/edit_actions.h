// The small vocabulary an in-place edit speaks: what a key in a cell editor
// asks for (EditAction), how a finished row is to be treated (FinishMode),
// and the per-key action flags an owner hands the editor.
#pragma once

#include <cstdint>

namespace kit {

// What a cell editor answers for a key; the in-place editor acts on it.
enum EditAction : uint8_t {
  ActionNone = 0,
  ActionNextColumn = 1,      // Tab
  ActionPreviousColumn = 2,  // Shift+Tab
  ActionComplete = 3,        // Enter
  ActionCancel = 4,          // Esc; from AcceptValue: the editor refuses its value
  ActionNextRow = 5,         // Down
  ActionPreviousRow = 6,     // Up
};

// How FinishEdit treats the row.  Asking and saving validate the columns
// first.
enum FinishMode : uint8_t {
  FinishAsk = 0,
  FinishSave = 2,
  FinishDiscard = 4,
};

// Action flags: the low three bits choose the finishing mode (see
// FinishModeOf), the others add navigation once the row was finished.
inline constexpr uint8_t ActionFlagModeMask = 7;
inline constexpr uint8_t ActionFlagNextRow = 8;     // go on with the next (Up: previous) row
inline constexpr uint8_t ActionFlagSameColumn = 16; // arrows: the next row starts in this column

// The finishing mode of a set of action flags.  Enter, the arrows and focus
// loss save on 0 and 1; Tab (out of the last column) saves only on 1 and
// asks on 0, so a missing Tab flag counts as 1.
inline FinishMode FinishModeOf(const uint8_t* flags, bool forTab = false) {
  const uint8_t mode = flags ? (*flags & ActionFlagModeMask) : (forTab ? 1 : 0);
  if (mode == 2) return FinishDiscard;
  if (mode == 1 || (mode == 0 && !forTab)) return FinishSave;
  return FinishAsk;
}

}  // namespace kit
