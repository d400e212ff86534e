// The lines of the count's review: each count line with its difference, its
// value and the review's word on it, chosen by what the reviewer looks at.
//
//   ReviewReader r(ReviewLines::Outside, tolerances);  // the thread's PIDetail
//   ReviewRow row;
//   while (r.Next(row)) ...
//   if (!r.Error().empty()) ...
//
// Lines come in sort-number order, the count list's own.  The walk over all
// lines reads PIDetail and ReviewStatus side by side along their sort keys;
// the recount and accepted lines are few, so those walk ReviewStatus's
// status key and read each line by its number.  A line is counted as the
// Count Report decides it: its Scan In is set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/count/tolerance.h"
#include "dictionary/count_review.h"
#include "runtime/data/decimal.h"

namespace rt {
class File;
}

namespace app::count {

enum class ReviewLines { Outside, Recount, Accepted, Uncounted, All };

// "outside", "recount", "accepted", "uncounted", "all"; false for anything else.
bool ParseReviewLines(const std::string& text, ReviewLines* out);

struct ReviewRow {
  int32_t sortNumber = 0;
  std::string sku, partNumber, description;  // trailing blanks dropped
  rt::Decimal oldOnHand, newOnHand, difference, cost, value;
  ReviewState status = ReviewState::NotCounted;
  bool outside = false;  // counted or recounted, and outside tolerance

  bool Counted() const { return status == ReviewState::Counted || status == ReviewState::Recounted; }
  // Counted or recounted within tolerance, or accepted, with a difference.
  bool ToPost() const { return !difference.IsZero() && ((Counted() && !outside) || status == ReviewState::Accepted); }
};

bool Wanted(ReviewLines lines, const ReviewRow& row);

// The station and user of the line's last count as the count history has
// it, "aisle-pc (anna)"; "" when the history has none.
std::string LastCountedBy(int32_t sortNumber);

// What the review's totals line says: "N outside tolerance, M to recount,
// K accepted, value of differences X" (X: the values of every line counted
// so far, whatever the review's word on it, rounded as each line shows it,
// added).
struct ReviewTotals {
  int64_t outside = 0, recount = 0, accepted = 0;
  rt::Decimal value;
  void Add(const ReviewRow& row);
  std::string Text() const;
};

class ReviewReader {
 public:
  ReviewReader(ReviewLines lines, Tolerances tolerances);
  ~ReviewReader();
  ReviewReader(const ReviewReader&) = delete;
  ReviewReader& operator=(const ReviewReader&) = delete;

  bool Next(ReviewRow& row);
  // Reads on from the line after sort number `after` (0: from the start).
  void Seek(int32_t after);
  const std::string& Error() const { return error_; }

 private:
  bool Start();
  bool NextOfAll(ReviewRow& row);
  bool NextOfStatus(ReviewRow& row);
  // The status ReviewStatus holds for `sortNumber`, walking it forward.
  ReviewState StatusOf(int32_t sortNumber, bool scanned);
  void FromLine(ReviewRow& row);
  bool Fail(const std::string& what);

  ReviewLines lines_;
  Tolerances tolerances_;
  int32_t after_ = 0;
  bool started_ = false;
  bool done_ = false;
  bool haveStatuses_ = false;
  bool openedStatuses_ = false;  // by this reader, which closes it
  // The status walk's current record (all-lines walk), or exhausted.
  bool statusAtEnd_ = true;
  int32_t statusSort_ = 0;
  ReviewState statusHere_ = ReviewState::NotCounted;
  std::string error_;
};

}  // namespace app::count
