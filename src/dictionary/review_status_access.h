// The per-thread objects of ReviewStatus: ReviewStatusAccess (a
// FileAccess) and ReviewStatusRelations (a RelationLinks).
//
// PIDetail's relations name ReviewStatus as a dependent (by the sort
// number, cascading both ways), so every save and delete of a line takes
// the line's status into its transaction: a line's status follows a new
// sort number and goes with a deleted line, and the review's word on a
// line changes in the same transaction as the count that changes it
// (NoteLineCounted).
#pragma once

#include <cstdint>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "dictionary/count_review.h"

namespace app {

class ReviewStatusFileAccess : public kit::FileAccess {
 public:
  void Prepare() override;                        // slot 8
  void Shutdown() override;                       // slot 11
  kit::Severity ClaimFile(int useType) override;  // slot 31
};

class ReviewStatusRelationLinks : public kit::RelationLinks {
 public:
  void Shutdown() override;          // slot 4: also disposes ReviewStatusAccess
  void DeclareRelations() override;  // slot 10: the status has no related files
  void PrepareLinks();
};

// The calling thread's objects; nullptr when the dictionary is not open.
ReviewStatusFileAccess* ReviewStatusAccess();
ReviewStatusRelationLinks* ReviewStatusRelations();

// Made and freed by OpenDictionary and CloseDictionary with PIDetail's.
void OpenReviewStatus();
void CloseReviewStatus();

// Inside the transaction of a count of line `sortNumber` (its New On Hand
// changed): a line sent back for a recount is "Recounted" now.  Not benign
// when the status could not be written; the caller rolls back.
kit::Severity NoteLineCounted(int32_t sortNumber);

}  // namespace app
