/*
 * Checks and writes a reviewer's decision on one count line. A line with a ReviewStatus record has
 * the state stored there; without one, its Scan In makes it counted or not counted. Decide works
 * that state out again inside the transaction and puts it to Refusal, so a caller's early check
 * and the write follow the same rules. ReadReviewState and Decide close ReviewStatus when they
 * opened it themselves.
 */
#include "app/count/review_status.h"

#include "app/count/history_transaction.h"
#include "dictionary/count_history.h"
#include "dictionary/pidetail.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"

namespace app::count {
namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool Failed(std::string* error, const std::string& what) {
  *error = what + " (" + rt::ErrorTextNow() + ")";
  return false;
}

// Opens the calling thread's ReviewStatus for writing, made on first use;
// answers whether this call opened it.
bool OpenStatuses(bool* opened, std::string* error) {
  rt::File& rev = ReviewStatusFile().Instance();
  *opened = false;
  if (rev.IsOpen() && !rev.ReadOnly()) return true;
  // A handle open for reading only cannot take the decision, so it is closed and opened again for
  // writing.
  if (rev.IsOpen()) rev.Close();
  int code = rev.Open(rt::OpenReadWrite | rt::DenyNone);
  if (code == rt::ErrNotFound) {
    if (rev.Create() != 0) return Failed(error, "The review's file could not be made");
    code = rev.Open(rt::OpenReadWrite | rt::DenyNone);
  }
  if (code != 0) return Failed(error, "The review's file could not be opened");
  *opened = true;
  return true;
}

// The status record of the line in the buffer; false when it has none.
bool GetStatus(rt::File& rev, int32_t sortNumber) {
  rev.Clear();
  rev.Field(REV::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sortNumber));
  return rev.Get(REV::SORTKEY) == 0;
}

}  // namespace

// The first test stops both decisions on a line not counted yet. An accepted line can still be
// sent to recount, and a counted or recounted one takes either decision.
std::string Refusal(ReviewDecision decision, ReviewState state, const std::string& sku) {
  const std::string line = sku.empty() ? std::string("This line") : sku;
  if (state == ReviewState::NotCounted) {
    return line + " has not been counted yet: count it first.";
  }
  if (decision == ReviewDecision::Recount && state == ReviewState::Recount) {
    return line + " is waiting for its recount already.";
  }
  if (decision == ReviewDecision::Accept && state == ReviewState::Recount) {
    return line + " is waiting for its recount: count it again before accepting it.";
  }
  if (decision == ReviewDecision::Accept && state == ReviewState::Accepted) {
    return line + " is accepted already.";
  }
  return "";
}

bool ReadReviewState(int32_t sortNumber, bool scanned, ReviewState* state, std::string* error) {
  *state = scanned ? ReviewState::Counted : ReviewState::NotCounted;
  rt::File& rev = ReviewStatusFile().Instance();
  bool opened = false;
  if (!rev.IsOpen()) {
    const int code = rev.Open(rt::OpenReadOnly | rt::DenyNone);
    // Without the file there is no review word to read, so the state from Scan In stands and the
    // call succeeds.
    if (code == rt::ErrNotFound) return true;
    if (code != 0) return Failed(error, "The review's file could not be read");
    opened = true;
  }
  if (GetStatus(rev, sortNumber)) *state = static_cast<ReviewState>(rev.Field(REV::STATUS).Number().ToInt());
  if (opened) rev.Close();
  return true;
}

bool Decide(ReviewDecision decision, int32_t sortNumber, std::string* error) {
  rt::File& pid = PIDetail().Instance();
  bool opened = false;
  if (!OpenStatuses(&opened, error)) return false;
  rt::File& rev = ReviewStatusFile().Instance();
  HistoryEntry entry;
  entry.action = decision == ReviewDecision::Recount ? kHistoryRecount : kHistoryAccept;
  entry.sortNumber = sortNumber;
  // The callback answers "" to go ahead, or the text that ends up in `error`. It completes `entry`
  // through its reference capture, since the SKU, the quantities and the change are known only
  // once the line is read.
  const bool ok = InTransactionWithEntry({&pid, &rev}, entry, error, [&]() -> std::string {
    pid.Clear();
    pid.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sortNumber));
    if (pid.Get(PID::PISORTKEY) != 0) return "The line is no longer on the count list.";
    entry.sku = Trimmed(pid.Field(PID::SKU).Text());
    // A decision moves no stock figure, so the entry has the same quantity before and after.
    entry.oldOnHand = entry.newOnHand = pid.Field(PID::NEWONHAND).Number();
    const bool scanned = !Trimmed(pid.Field(PID::SCANNED).Text()).empty();
    const bool exists = GetStatus(rev, sortNumber);
    const ReviewState now = exists ? static_cast<ReviewState>(rev.Field(REV::STATUS).Number().ToInt())
                                   : (scanned ? ReviewState::Counted : ReviewState::NotCounted);
    std::string refused = Refusal(decision, now, entry.sku);
    if (!refused.empty()) return refused;
    const ReviewState to = decision == ReviewDecision::Recount ? ReviewState::Recount : ReviewState::Accepted;
    entry.change = std::string("Status: ") + ReviewStateName(now) + " -> " + ReviewStateName(to);
    rev.Field(REV::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sortNumber));
    rev.Field(REV::STATUS).SetNumber(rt::Decimal::FromInt(static_cast<int>(to)));
    // Put rewrites the record GetStatus just read; a line the review had no word on needs Add.
    if ((exists ? rev.Put() : rev.Add()) != 0) return "The decision could not be written (" + rt::ErrorTextNow() + ")";
    return "";
  });
  if (opened) rev.Close();
  return ok;
}

}  // namespace app::count
