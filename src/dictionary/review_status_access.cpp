/*
 * Finds, prepares and frees the calling thread's pair of objects over ReviewStatus, and reads or
 * advances the recount state of one line. Life cycle calls go to ThreadFileObjects; setting up the
 * file and its two keys waits for the first claim. The two lookups at the end borrow the record
 * buffer that the thread's other users of the file work in, so both save its state first and put
 * it back before returning.
 */
#include "dictionary/review_status_access.h"

#include "dictionary/dictionary_access.h"
#include "dictionary/pidetail_access.h"
#include "dictionary/thread_file_objects.h"
#include "runtime/storage/file.h"

namespace app {
namespace {

using StatusObjects = ThreadFileObjects<ReviewStatusFileAccess, ReviewStatusRelationLinks>;

}  // namespace

ReviewStatusFileAccess* ReviewStatusAccess() { return StatusObjects::Access(); }
ReviewStatusRelationLinks* ReviewStatusRelations() { return StatusObjects::Relations(); }

void ReviewStatusFileAccess::Prepare() {
  PrepareDictionaryAccess(*this, ReviewStatusFile(), "ReviewStatus");
  StatusObjects::Access() = this;
}

kit::Severity ReviewStatusFileAccess::ClaimFile(int useType) {
  // Any other use first makes an ensure-open claim, so set-up has run before that use is passed
  // on; the inner call does not recurse again.
  if (useType != kit::UseEnsureOpen) ClaimFile(kit::UseEnsureOpen);
  if (useType == kit::UseEnsureOpen && !INITIALIZED) {
    SetUpDictionaryAccess(*this, ReviewStatusFile());
    DeclareKey(REV::SORTKEY, "REV:SORTKEY", 0);
    DeclareKey(REV::STATUSKEY, "REV:STATUSKEY", 0);
  }
  return FileAccess::ClaimFile(useType);
}

void ReviewStatusFileAccess::Shutdown() { StatusObjects::ShutDown(*this); }

kit::Severity ReviewStatusFileAccess::ReportLastError() { return ReportDictionaryError(*this, DisplayName()); }

void ReviewStatusRelationLinks::PrepareLinks() { StatusObjects::PrepareLinks(*this); }

void ReviewStatusRelationLinks::DeclareRelations() {}

void ReviewStatusRelationLinks::Shutdown() { StatusObjects::ShutDown(*this); }

void OpenReviewStatus() { StatusObjects::Open(); }
void CloseReviewStatus() { StatusObjects::Close(); }

bool AwaitsRecount(int32_t sortNumber) {
  ReviewStatusFileAccess* access = ReviewStatusAccess();
  if (access == nullptr || access->FILE == nullptr || !access->FILE->IsOpen()) return false;
  rt::File& rev = *access->FILE;
  const long state = rev.GetState();
  rev.Clear();
  rev.Field(REV::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sortNumber));
  // STATUS is read only after Get succeeds; a line without a status record gives false.
  const bool waits = rev.Get(REV::SORTKEY) == 0 &&
                     rev.Field(REV::STATUS).Number().ToInt() == static_cast<int>(ReviewState::Recount);
  rev.RestoreState(state);
  rev.FreeState(state);
  return waits;
}

kit::Severity NoteLineCounted(int32_t sortNumber) {
  ReviewStatusFileAccess* access = ReviewStatusAccess();
  // With the file not open there is no status to advance, and the count goes on.
  if (access == nullptr || access->FILE == nullptr || !access->FILE->IsOpen()) return kit::SevBenign;
  rt::File& rev = *access->FILE;
  const long state = rev.GetState();
  rev.Clear();
  rev.Field(REV::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sortNumber));
  kit::Severity r = kit::SevBenign;
  if (rev.Get(REV::SORTKEY) == 0 &&
      rev.Field(REV::STATUS).Number().ToInt() == static_cast<int>(ReviewState::Recount)) {
    rev.Field(REV::STATUS).SetNumber(rt::Decimal::FromInt(static_cast<int>(ReviewState::Recounted)));
    // A failed write is remembered, not returned here, so the saved state is still restored and
    // freed.
    if (rev.Put() != 0) r = kit::SevNotify;
  }
  rev.RestoreState(state);
  rev.FreeState(state);
  return r;
}

}  // namespace app
