// The files of the count's review, beside PIDetail (whose record never
// changes: stored files and other programs rely on it).
//
// CountSettings ("COUNTSETTINGS"): one record, shared by every station, with
// the count's tolerances and whether counting is blind.  A tolerance that is
// not set has its *SET flag 0.
//
// ReviewStatus ("REVIEWSTATUS"): the review's word on a count line, one
// record per line that has one, keyed by the line's sort number and related
// to PIDetail by it (a line's status goes with the line).  A line without a
// record is "Counted" when its Scan In is set, else "Not Counted".
#pragma once

#include "runtime/storage/file_decl.h"

namespace CNS {

enum Field : int {
  ID = 1,           // LONG            always 1: the one record
  QUANTITYSET = 2,  // BYTE
  QUANTITY = 3,     // DECIMAL(9,2)    largest |New - Old|
  PERCENTSET = 4,   // BYTE
  PERCENT = 5,      // DECIMAL(7,2)    largest |New - Old| as a percent of |Old|
  VALUESET = 6,     // BYTE
  VALUE = 7,        // DECIMAL(13,2)   largest |Difference x Cost|
  BLIND = 8,        // BYTE            1: counting windows hide Old On Hand
};

enum Key : int { IDKEY = 1 };

inline constexpr int kTheRecord = 1;

}  // namespace CNS

namespace REV {

enum Field : int {
  SORTNUMBER = 1,  // LONG   the line's PID:SORTNUMBER
  STATUS = 2,      // BYTE   a ReviewState
};

enum Key : int {
  SORTKEY = 1,    // unique
  STATUSKEY = 2,  // status, then sort number
};

}  // namespace REV

namespace app {

// The review's states of a line, as stored in REV:STATUS.
enum class ReviewState : int { NotCounted = 0, Counted = 1, Recount = 2, Recounted = 3, Accepted = 4 };

// "Not Counted", "Counted", "Recount", "Recounted", "Accepted".
const char* ReviewStateName(ReviewState state);

rt::FileDecl& CountSettingsFile();
rt::FileDecl& ReviewStatusFile();

}  // namespace app
