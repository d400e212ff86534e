// "Count History": the count history on screen, newest entry first, in
// the kit's browse list (a page at a time, so a million entries cost what
// a hundred do).  Tabs choose the entries: "&All", or "&This Line", the
// entries of the line highlighted in any open count list, or of the SKU
// typed in "&Go To (SKU):".  Read-only; "&Close" closes it.  The
// procedure "CountHistory" runs it on its own thread; its place is kept in
// the settings section of that name.
#pragma once

#include <string>

#include "runtime/data/record_layout.h"
#include "runtime/ui/window_def.h"

namespace rt {
class Queue;
}

namespace app {

inline constexpr const char* kCountHistoryProcedure = "CountHistory";
extern const char* const kCountHistoryCaption;

enum HistoryControl : int {
  kHistoryList = 1,
  kHistorySheet = 2,
  kHistoryAllTab = 3,
  kHistoryLineTab = 4,
  kHistorySkuPrompt = 5,
  kHistorySkuEntry = 6,
  kHistoryCloseButton = 7,
};

// The display queue's row: the columns' fields, MARK and VIEWPOSITION.
rt::RecordLayout HistoryRowLayout();
// `sku` is what the go-to entry edits (a STRING(16) of the caller's).
rt::WindowDef HistoryWindowDefinition(rt::Queue* rows, rt::AnyRef sku);

// The SKU of the line a count list highlights, for "&This Line": the lists
// say it whenever their highlight moves, on any thread.
void NoteHighlightedLine(const std::string& sku);
std::string HighlightedLine();

void CountHistoryWindow();

}  // namespace app
