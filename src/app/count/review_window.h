// "Count Review": the second look at a count.  Tabs choose the lines:
// "&Outside Tolerance" (counted or recounted lines whose difference breaks
// a tolerance, not accepted), "&Recount", "&Accepted", "&Not Counted" and
// "A&ll"; "Recoun&t" sends the highlighted line back to be counted again
// and "Acce&pt" takes its difference as it stands.  A totals line sums up
// the whole count.  The list follows other stations' changes.  The
// procedure "CountReview" runs it on its own thread; its place is kept in
// the settings section of that name.
#pragma once

#include "runtime/ui/window_def.h"

namespace app::count {

class ReviewSource;

enum ReviewControl : int {
  kReviewList = 1,
  kReviewSheet = 2,
  kOutsideTab = 3,
  kRecountTab = 4,
  kAcceptedTab = 5,
  kNotCountedTab = 6,
  kAllTab = 7,
  kReviewTotals = 8,
  kRecountButton = 9,
  kAcceptButton = 10,
  kReviewCloseButton = 11,
};

extern const char* const kReviewCaption;

rt::WindowDef ReviewWindowDefinition(ReviewSource* source);

}  // namespace app::count

namespace app {

void CountReview();

}  // namespace app
