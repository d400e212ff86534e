/*
 * Answers a repeated scan id with a stored or rebuilt answer instead of letting it be applied
 * again. The in-memory class keeps finished answers in a map under a lock. The history class asks
 * that map first, and on a miss looks for a count history entry carrying the id, rebuilds the JSON
 * from it and remembers the result for the next repeat. An id found in neither place gives
 * nullopt, which tells the caller that no answer is known.
 */
#include "app/serve/applied_scans.h"

#include "app/serve/json.h"
#include "dictionary/count_history_access.h"

namespace app::serve {

// Returns a copy made while the lock is held, so a Remember on another thread cannot disturb the
// text the caller reads.
std::optional<std::string> AppliedScansInMemory::Answer(std::string_view id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto found = answers_.find(id);
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

// emplace does nothing when the id is already there, so the first answer stands and a later one
// for the same id is dropped.
void AppliedScansInMemory::Remember(std::string_view id, std::string answer) {
  std::lock_guard<std::mutex> lock(mu_);
  answers_.emplace(std::string(id), std::move(answer));
}

// The rebuilt answer has the shape the page reads, a "row" object and for an undo the "undone"
// flag, but not every detail of the first one: the description is empty and there are no totals.
std::optional<std::string> AppliedScansInHistory::Answer(std::string_view id) {
  // Memory goes first because it holds the exact text given earlier. The class name in the call is
  // needed: a plain Answer(id) would be a virtual call back into this method and never end.
  if (std::optional<std::string> answer = AppliedScansInMemory::Answer(id)) return answer;
  HistoryEntry entry;
  // A miss is not remembered, so an id whose entry is written later is still found by the next
  // call.
  if (!FindHistoryByRequest(id, &entry)) return std::nullopt;
  // Decides the row's kind, its text and the "undone" flag below, since scans and undos are both
  // looked up here by request id.
  const bool undo = entry.action == kHistoryUndoScan;
  const std::string after = entry.newOnHand.ToFixed(2);
  // The quantity is the change in stock, not what was typed. Going from 5 to 8 gives quantity
  // "3.00" and after "8.00", whether the scan added 3 or set 8. Undoing that gives "-3.00" and the
  // text "taken back, now 5.00".
  const std::string row = JsonWriter()
                              .String("kind", undo ? "undo" : "scan")
                              .Bool("counted", true)
                              .String("sku", entry.sku)
                              .String("description", "")
                              .String("quantity", (entry.newOnHand - entry.oldOnHand).ToFixed(2))
                              .String("after", after)
                              .String("text", undo ? "taken back, now " + after : after)
                              .Done();
  JsonWriter answer;
  answer.String("id", id);
  // The page tests this member: an undo answered without it is shown to the user as one that took
  // nothing back.
  if (undo) answer.Bool("undone", true);
  std::string text = answer.Raw("row", row).Done();
  // Remember takes mu_ itself, and a std::mutex cannot be locked twice by one thread, so the lock
  // must not be held here. If two threads rebuild the same id at once, the map keeps the first
  // text.
  Remember(id, text);
  return text;
}

}  // namespace app::serve
