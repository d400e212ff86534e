// ScanCounter: counting by bar code.  A scan looks its code up as a SKU
// and, when no SKU matches, as a part number; when exactly one count line
// matches, it adds its quantity to New On Hand (or sets New On Hand to it),
// marks the line scanned ("M" in Scan In), dates it today and writes it in
// one transaction through the thread's PIDetail relations.
//
// Several stations may scan the same item at once.  The line is read inside
// the scan's own transaction, which holds it until the write, so the scan
// adds to what the line holds at that moment and no other station's write
// can come between: a scan is never refused because others count the same
// item.  (A driver without transactions may meet another station's change
// between read and write; the counter then reads again and re-applies, for
// at most kRetryFor.)  A lock held longer than the transaction waits is
// reported at once, as is every other failure.
//
// Scans that do not count (an unknown code, a code of several lines, a
// quantity the field cannot hold, or with more decimals than it keeps) write nothing and say why; no message box
// stops the counter for them.  UndoLast takes back this counter's counted
// scans, newest first, through the same write path.
//
// Runs on the calling thread's PIDetailAccess and PIDetailRelations, which
// OpenDictionary has made.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/decimal.h"

namespace app {

struct Scan {
  enum class Result { Counted, NotOnList, Ambiguous, Refused };
  Result result = Result::NotOnList;
  std::string code;              // as scanned, blanks trimmed
  rt::Decimal quantity;          // added, or set
  bool add = true;               // false: New On Hand was set to quantity
  int matches = 0;               // count lines the code matched
  std::string reason;            // why it did not count; empty when it did
  int32_t time = 0;              // CLOCK when scanned
  // The line counted and its values around the write.
  int32_t sortNumber = 0;
  std::string sku, description;
  rt::Decimal before, after;     // New On Hand
  std::string scannedBefore;     // Scan In before the scan
  int32_t dateBefore = 0;        // New Date before the scan
  bool undone = false;

  bool Counted() const { return result == Result::Counted; }
};

class ScanCounter {
 public:
  static constexpr std::chrono::seconds kRetryFor{10};

  Scan Apply(std::string_view code, const rt::Decimal& quantity, bool add);

  // Takes back the newest counted scan not taken back yet: subtracts what
  // it added, or puts back the value it replaced.  False when there is none
  // or the write failed (then `undone` says why in its reason).
  bool UndoLast(Scan* undone = nullptr);
  bool CanUndo() const;

  const std::vector<Scan>& History() const { return history_; }  // oldest first
  int ScanCount() const { return static_cast<int>(history_.size()); }
  int LinesCounted() const;  // distinct lines with a counted scan standing
  int NotCounted() const;    // scans that did not count
  // "N scans, M lines counted, K not counted"
  std::string Totals() const;

 private:
  std::vector<Scan> history_;
};

// Whether PIDetail's New On Hand, as declared, can hold the value.
bool FitsOnHand(const rt::Decimal& value);

}  // namespace app
