// The review's decisions on a count line: "Recount" sends a counted line
// back to be counted again, "Accept" takes its difference as it stands.
// Each is written to ReviewStatus in one transaction.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/count_review.h"

namespace app::count {

enum class ReviewDecision { Recount, Accept };

// Why `decision` cannot be taken on a line in `state`; "" when it can.
std::string Refusal(ReviewDecision decision, ReviewState state, const std::string& sku);

// The line's state now (its Scan In decides it when the review has no
// word on it); false with `error` set when it cannot be read.
bool ReadReviewState(int32_t sortNumber, bool scanned, ReviewState* state, std::string* error);

// Takes the decision on line `sortNumber` after checking, in the same
// transaction, that the line's state still allows it.  False with `error`
// set (the refusal, or why the write failed); then nothing changed.
bool Decide(ReviewDecision decision, int32_t sortNumber, std::string* error);

}  // namespace app::count
