/*
 * Reads the count's lines for review, each joined with its review status, and sums them up.
 * ReviewReader opens nothing until the first Next, where Start picks one of two walks: for recount
 * and accepted it follows the status file by status and looks up each line, otherwise it follows
 * the lines by sort number and reads the statuses alongside. Both walks live in the position of
 * shared file instances, so a caller must not move those files between calls to Next. PIDetail
 * must already be open, while the status file is opened here if need be.
 */
#include "app/count/review_lines.h"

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

int32_t SortNumberOf(rt::File& f, int field) { return static_cast<int32_t>(f.Field(field).Number().ToInt()); }

// A stored number outside the range of ReviewState reads as Counted. The test is made on the
// 64-bit value, before the cast, so a large number can't wrap into a valid state.
ReviewState StateOf(rt::File& rev) {
  const int64_t s = rev.Field(REV::STATUS).Number().ToInt();
  return s >= 0 && s <= static_cast<int>(ReviewState::Accepted) ? static_cast<ReviewState>(s)
                                                                 : ReviewState::Counted;
}

}  // namespace

// Matches exact lower-case words; on false, *out keeps its old value.
bool ParseReviewLines(const std::string& text, ReviewLines* out) {
  if (text == "outside") *out = ReviewLines::Outside;
  else if (text == "recount") *out = ReviewLines::Recount;
  else if (text == "accepted") *out = ReviewLines::Accepted;
  else if (text == "uncounted") *out = ReviewLines::Uncounted;
  else if (text == "all") *out = ReviewLines::All;
  else return false;
  return true;
}

bool Wanted(ReviewLines lines, const ReviewRow& row) {
  switch (lines) {
    case ReviewLines::Outside: return row.outside;
    case ReviewLines::Recount: return row.status == ReviewState::Recount;
    case ReviewLines::Accepted: return row.status == ReviewState::Accepted;
    case ReviewLines::Uncounted: return row.status == ReviewState::NotCounted;
    case ReviewLines::All: return true;
  }
  return true;
}

// Gives the station, with the user in brackets when there is one: station "S2" and user "Ann" give
// "S2 (Ann)". Empty means no count was found or the history could not be opened. If the file was
// already open, its position is saved and put back, so a caller's own walk through it isn't
// disturbed.
std::string LastCountedBy(int32_t sortNumber) {
  rt::File& h = CountHistory().Instance();
  const bool wasOpen = h.IsOpen();
  if (!wasOpen && h.Open(rt::OpenReadOnly | rt::DenyNone) != 0) return "";
  const long state = wasOpen ? h.GetState() : 0;
  std::string who;
  h.Clear();
  h.Field(HIS::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sortNumber));
  // The highest sequence places the start behind the line's last entry, so Previous meets the
  // newest first. An entry with another sort number means the line has no more.
  h.Field(HIS::SEQUENCE).Clear(rt::ClearTo::Highest);
  // The line's entries newest first, to its last count; a decision or an
  // undone scan is nobody's count.
  if (h.SetFromRecord(HIS::LINEKEY) == 0) {
    while (h.Previous() == 0) {
      const HistoryEntry e = GetHistoryEntry(h);
      if (e.sortNumber != sortNumber) break;
      if (e.action == kHistoryEdit || e.action == kHistoryScan || e.action == kHistoryInsert ||
          e.action == kHistoryChange || e.action == kHistoryImport) {
        who = e.user.empty() ? e.station : e.station + " (" + e.user + ")";
        break;
      }
    }
  }
  if (wasOpen) {
    h.RestoreState(state);
    h.FreeState(state);
  } else {
    h.Close();
  }
  return who;
}

// The tallies overlap: a row can be both outside tolerance and marked for recount. A line not
// counted yet adds nothing to the value, as its difference says nothing about the stock.
void ReviewTotals::Add(const ReviewRow& row) {
  if (row.outside) ++outside;
  if (row.status == ReviewState::Recount) ++recount;
  if (row.status == ReviewState::Accepted) ++accepted;
  if (row.status != ReviewState::NotCounted) value = value + row.value;
}

std::string ReviewTotals::Text() const {
  return std::to_string(outside) + " outside tolerance, " + std::to_string(recount) + " to recount, " +
         std::to_string(accepted) + " accepted, value of differences " + value.ToFixed(2);
}

ReviewReader::ReviewReader(ReviewLines lines, Tolerances tolerances)
    : lines_(lines), tolerances_(std::move(tolerances)) {}

ReviewReader::~ReviewReader() {
  if (openedStatuses_) ReviewStatusFile().Instance().Close();
}

// Takes the current error state, so it belongs straight after the failed call. It returns false to
// let callers return it directly, and done_ keeps later calls to Next from reading on.
bool ReviewReader::Fail(const std::string& what) {
  // A driver's failure (90) is told by the driver's own text, the reason
  // itself (a lost server, a damaged file), not by its code's name.
  const std::string& why = rt::FileErrorTextNow().empty() ? rt::ErrorTextNow() : rt::FileErrorTextNow();
  error_ = what + " (error " + std::to_string(rt::ErrorCodeNow()) + ": " + why + ")";
  done_ = true;
  return false;
}

// Reading resumes behind the given sort number: after 120, the next Start looks from 121. No file
// is touched until then.
void ReviewReader::Seek(int32_t after) {
  after_ = after;
  started_ = false;
  done_ = false;
}

bool ReviewReader::Start() {
  started_ = true;
  rt::File& rev = ReviewStatusFile().Instance();
  // After a Seek the file may be open because this reader opened it. The block below is then
  // skipped and openedStatuses_ stays true, so the destructor still closes it.
  haveStatuses_ = rev.IsOpen();
  if (!haveStatuses_) {
    const int opened = rev.Open(rt::OpenReadOnly | rt::DenyNone);
    if (opened != 0 && opened != rt::ErrNotFound) return Fail("The review's status could not be read");
    haveStatuses_ = opened == 0;  // no file yet: no line has a word of the review
    openedStatuses_ = haveStatuses_;
  }
  rt::File& pid = PIDetail().Instance();
  const bool byStatus = lines_ == ReviewLines::Recount || lines_ == ReviewLines::Accepted;
  if (byStatus) {
    // Without a status file no line can be marked, so the list is empty and no error is set.
    if (!haveStatuses_) {
      done_ = true;
      return false;
    }
    rev.Clear();
    rev.Field(REV::STATUS).SetNumber(rt::Decimal::FromInt(
        static_cast<int>(lines_ == ReviewLines::Recount ? ReviewState::Recount : ReviewState::Accepted)));
    // Widened to 64 bits before adding 1, so the largest 32-bit sort number doesn't overflow.
    rev.Field(REV::SORTNUMBER).SetNumber(rt::Decimal::FromInt(static_cast<int64_t>(after_) + 1));
    if (rev.SetFromRecord(REV::STATUSKEY) != 0) return Fail("The review's status could not be read");
    return true;
  }
  pid.Clear();
  pid.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(static_cast<int64_t>(after_) + 1));
  if (pid.SetFromRecord(PID::PISORTKEY) != 0) return Fail("The count lines could not be read");
  statusAtEnd_ = !haveStatuses_;
  if (haveStatuses_) {
    rev.Clear();
    rev.Field(REV::SORTNUMBER).SetNumber(rt::Decimal::FromInt(static_cast<int64_t>(after_) + 1));
    if (rev.SetFromRecord(REV::SORTKEY) != 0) return Fail("The review's status could not be read");
    // Lower than any real sort number, which makes the first call of StatusOf read a record.
    statusSort_ = INT32_MIN;
  }
  return true;
}

ReviewState ReviewReader::StatusOf(int32_t sortNumber, bool scanned) {
  rt::File& rev = ReviewStatusFile().Instance();
  while (!statusAtEnd_ && statusSort_ < sortNumber) {
    const int code = rev.Next();
    if (code != 0) {
      statusAtEnd_ = true;
      if (code != rt::ErrNoMoreRecords) Fail("The review's status could not be read");
      break;
    }
    statusSort_ = SortNumberOf(rev, REV::SORTNUMBER);
    statusHere_ = StateOf(rev);
  }
  if (!statusAtEnd_ && statusSort_ == sortNumber) return statusHere_;
  return scanned ? ReviewState::Counted : ReviewState::NotCounted;
}

// Leaves status and outside alone; the two callers set them.
void ReviewReader::FromLine(ReviewRow& row) {
  rt::File& pid = PIDetail().Instance();
  row.sortNumber = SortNumberOf(pid, PID::SORTNUMBER);
  row.sku = Trimmed(pid.Field(PID::SKU).Text());
  row.partNumber = Trimmed(pid.Field(PID::PARTNUMBER).Text());
  row.description = Trimmed(pid.Field(PID::DESCRIPTION).Text());
  row.oldOnHand = pid.Field(PID::OLDONHAND).Number();
  row.newOnHand = pid.Field(PID::NEWONHAND).Number();
  row.cost = pid.Field(PID::COST).Number();
  row.difference = row.newOnHand - row.oldOnHand;
  row.value = ValueOfDifference(row.oldOnHand, row.newOnHand, row.cost);
}

// Lines that aren't wanted pass through row as well, so its contents mean nothing after false.
bool ReviewReader::NextOfAll(ReviewRow& row) {
  rt::File& pid = PIDetail().Instance();
  for (;;) {
    const int code = pid.Next();
    if (code != 0) {
      done_ = true;
      if (code != rt::ErrNoMoreRecords) return Fail("The count lines could not be read");
      return false;
    }
    FromLine(row);
    const bool scanned = !Trimmed(pid.Field(PID::SCANNED).Text()).empty();
    row.status = StatusOf(row.sortNumber, scanned);
    // StatusOf can't return a failure, so a read error in it shows only here.
    if (!error_.empty()) return false;
    row.outside = row.Counted() && OutsideTolerance(tolerances_, row.oldOnHand, row.newOnHand, row.cost);
    after_ = row.sortNumber;
    if (Wanted(lines_, row)) return true;
  }
}

bool ReviewReader::NextOfStatus(ReviewRow& row) {
  rt::File& rev = ReviewStatusFile().Instance();
  rt::File& pid = PIDetail().Instance();
  const ReviewState wanted = lines_ == ReviewLines::Recount ? ReviewState::Recount : ReviewState::Accepted;
  for (;;) {
    const int code = rev.Next();
    if (code != 0) {
      done_ = true;
      if (code != rt::ErrNoMoreRecords) return Fail("The review's status could not be read");
      return false;
    }
    // The key runs on into the next status, so the first record of another one ends the list.
    if (StateOf(rev) != wanted) {
      done_ = true;
      return false;
    }
    const int32_t sortNumber = SortNumberOf(rev, REV::SORTNUMBER);
    // Moved on before the lookup, so a status whose line is gone counts as passed.
    after_ = sortNumber;
    pid.Clear();
    pid.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sortNumber));
    const int got = pid.Get(PID::PISORTKEY);
    if (got == rt::ErrNoRecord || got == rt::ErrNoMoreRecords) continue;  // the line went; its status goes with it
    if (got != 0) return Fail("The count lines could not be read");
    FromLine(row);
    row.status = wanted;
    // Tolerances aren't tested on this walk, so totals over these rows show 0 outside.
    row.outside = false;
    return true;
  }
}

bool ReviewReader::Next(ReviewRow& row) {
  if (done_) return false;
  if (!started_ && !Start()) return false;
  return lines_ == ReviewLines::Recount || lines_ == ReviewLines::Accepted ? NextOfStatus(row) : NextOfAll(row);
}

}  // namespace app::count
