// The per-thread objects of ReviewStatus: ReviewStatusAccess (a
// FileAccess) and ReviewStatusRelations (a RelationLinks).
//
// PIDetail's relations name ReviewStatus as a dependent by the sort number,
// so a deleted line's status goes with it in the delete's transaction.  A
// count of a line sent back for a recount makes it "Recounted" while the
// count's transaction is under way (NoteLineCounted); on the keyed-file
// driver, where each file commits on its own, that write commits first.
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
  kit::Severity ReportLastError() override;       // slot 21: a lost server as such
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

// Whether line `sortNumber` waits for its recount (false when unknown).
bool AwaitsRecount(int32_t sortNumber);

}  // namespace app
