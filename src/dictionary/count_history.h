// CountHistory: who changed which count line, when, from where and how;
// one entry per change of a PIDetail line, kept as "CNTHIST" beside
// PIDETAIL by the same driver.  PIDetail's own record never changes for
// it: the history is a file of its own.
//
// An entry is written in the same transaction as the change it records
// (count_history_access.h says how), so a change that did not happen has
// no entry and a change that did has one.  Entries are numbered in the
// order they were written (HIS:SEQUENCE, unique, increasing).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/data/decimal.h"
#include "runtime/storage/file_decl.h"

// Field and key numbers of CountHistory, named as the file declares them.
namespace HIS {

enum Field : int {
  SEQUENCE = 1,     // LONG          the entry's number, from 1 up
  TIME = 2,         // STRING(24)    ISO 8601 UTC, "2027-01-04T06:12:30.125Z"
  STATION = 3,      // STRING(40)    host name, or a named station ("web: Aisle 7 phone")
  USER = 4,         // STRING(32)    login name
  ACTION = 5,       // STRING(12)    where the change came from ("Edit", "Scan"...)
  SORTNUMBER = 6,   // LONG          the line's sort number (0: no one line)
  SKU = 7,          // STRING(16)    the line's SKU
  OLDONHAND = 8,    // DECIMAL(7,2)  New On Hand before the change
  NEWONHAND = 9,    // DECIMAL(7,2)  New On Hand after it
  CHANGE = 10,      // STRING(160)   the other fields that changed, or a summary
  REQUESTID = 11,   // STRING(64)    an outside request's id (a web scan's), blank for none
  LINEBEFORE = 12,  // LONG          checksum of the line's record before (0: no line)
  LINEAFTER = 13,   // LONG          checksum after (0: no line)
};

enum Key : int {
  SEQUENCEKEY = 1,  // SEQUENCE, unique: the entries in the order written
  LINEKEY = 2,      // SORTNUMBER, SEQUENCE: one line's entries
  SKUKEY = 3,       // SKU (case-insensitive), SEQUENCE: one SKU's entries
  REQUESTKEY = 4,   // REQUESTID (exact), SEQUENCE: finds a repeated request
};

inline constexpr int kTimeSize = 24;
inline constexpr int kStationSize = 40;
inline constexpr int kUserSize = 32;
inline constexpr int kActionSize = 12;
inline constexpr int kChangeSize = 160;
inline constexpr int kRequestIdSize = 64;

}  // namespace HIS

namespace app {

// The actions, spelled as users read them.
inline constexpr const char* kHistoryEdit = "Edit";      // a list's in-place save
inline constexpr const char* kHistoryInsert = "Insert";  // the Count Line form
inline constexpr const char* kHistoryChange = "Change";
inline constexpr const char* kHistoryDelete = "Delete";
inline constexpr const char* kHistoryScan = "Scan";
inline constexpr const char* kHistoryUndoScan = "Undo Scan";
inline constexpr const char* kHistoryImport = "Import";
inline constexpr const char* kHistoryRebuild = "Rebuild";
inline constexpr const char* kHistoryRecount = "Recount";    // the review's decisions
inline constexpr const char* kHistoryAccept = "Accept";
inline constexpr const char* kHistorySettings = "Settings";  // the count settings changed

rt::FileDecl& CountHistory();
const char* CountHistoryKeyDescription(int key);

// One entry as the program handles it.  Blank station and user stand for
// this host and the login name when the entry is written.
struct HistoryEntry {
  int32_t sequence = 0;  // given when written
  std::string time;      // given when written
  std::string station;
  std::string user;
  std::string action;
  int32_t sortNumber = 0;
  std::string sku;
  rt::Decimal oldOnHand;
  rt::Decimal newOnHand;
  std::string change;
  std::string requestId;
  int32_t lineBefore = 0;  // LineChecksum of the line before, 0 for none
  int32_t lineAfter = 0;   // and after
};

// Entry <-> the thread's CountHistory record buffer.  Texts too long for
// their field are cut at a character's start.
void PutHistoryEntry(rt::File& history, const HistoryEntry& entry);
HistoryEntry GetHistoryEntry(rt::File& history);

// A checksum of a PIDetail record image (never 0, which means "no line").
int32_t LineChecksum(const std::byte* record, size_t size);

// The PIDetail fields other than New On Hand that differ between two
// record images, as "Description: Wrong descrption -> Washer 8mm; Vendor:
// ACME -> ZED"; "" when only New On Hand (or nothing) changed.
std::string DescribeLineChange(const std::byte* before, const std::byte* after);

}  // namespace app
