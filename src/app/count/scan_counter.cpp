#include "app/count/scan_counter.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <random>
#include <thread>
#include <set>
#include <vector>

#include "app/startup.h"
#include "dictionary/count_history_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "dictionary/review_status_access.h"
#include "errors/error_reporter.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/core/system.h"
#include "runtime/storage/database.h"
#include "data/use_type.h"
#include "runtime/storage/file.h"

namespace app {
namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string FieldText(rt::File& f, int field) { return Trim(f.Field(field).Text()); }

// The sort numbers of the lines whose `field` is `code`, read along `key`
// (a case-insensitive key on that field).  False when the lines cannot be
// read; the reason is in the runtime's error state.
bool LinesWhere(rt::File& f, int key, int field, const std::string& code, std::vector<int32_t>* lines) {
  f.Clear();
  f.Field(field).SetText(code);
  if (f.SetFromRecord(key) != 0) return false;
  for (;;) {
    const int read = f.Next();
    if (read == rt::ErrNoMoreRecords) return true;
    if (read != 0) return false;
    if (!SameNoCase(FieldText(f, field), code)) return true;
    lines->push_back(static_cast<int32_t>(f.Field(PID::SORTNUMBER).Number().ToInt()));
  }
}

// The new New On Hand from what the line holds now.
using Change = rt::Decimal (*)(const rt::Decimal& now, const Scan& scan);

rt::Decimal Counted(const rt::Decimal& now, const Scan& scan) {
  return scan.add ? now + scan.quantity : scan.quantity;
}

rt::Decimal TakenBack(const rt::Decimal& now, const Scan& scan) {
  return scan.add ? now - scan.quantity : scan.before;
}

// How a write ended: empty `failure` when it was made.
struct Written {
  std::string failure;
  bool lost = false;     // the database server went away before the write: nothing was written
  bool unknown = false;  // it went during COMMIT and could not be asked whether the write was made
};

// Why a write that the counter gives up on did not count, from the message
// it met and the runtime's code under it; `lost` and `unknown` say whether
// the database server went meanwhile (rt::ConnectionsLost, OutcomesUnknown).
Written Refusal(int message, int code, bool lost, bool unknown) {
  if (unknown) return {"outcome unknown: look at the line", false, true};
  if (lost) return {"the connection to the database server was lost", true, false};
  if (code == rt::ErrRecordHeld) return {"the count lines are locked by another station"};
  if (message == kit::kMsgRecordChangedByOther) return {"other stations kept changing the line"};
  return {"the line could not be written"};
}

// Reads line `scan.sortNumber` and writes `change` of it in one
// transaction: the read is made inside it, where no other station's write
// can come between it and the write, so a scan never meets a conflict and
// counting one item from any number of stations refuses nothing.  Only a
// driver without transactions can see another station's change between
// the two; that is tried again on a fresh read, after a random pause, for
// a bounded time.  A lock another station holds longer than the
// transaction waits is reported at once.  `undo` puts Scan In and New Date
// back as they were.
Written Write(Scan& scan, Change change, bool undo) {
  PIDetailFileAccess* access = PIDetailAccess();
  PIDetailRelationLinks* relations = PIDetailRelations();
  if (access == nullptr || relations == nullptr) return {"the count lines are not open"};
  if (access->OpenFile() != kit::SevBenign || access->ClaimFile(kit::UseBorrow) != kit::SevBenign) {
    return {access->LASTERROR == kit::kMsgFileInUse
                ? "the count lines are in use by another station (an import or a rebuild); try again when it has finished"
                : "the count lines cannot be opened"};
  }
  rt::File& f = *access->FILE;
  Written failure;
  const uint64_t lostBefore = rt::ConnectionsLost(), unknownBefore = rt::OutcomesUnknown();
  const auto lost = [&] { return rt::ConnectionsLost() != lostBefore; };
  rt::Decimal next;
  bool recount = false;
  // Set when the line turns out to await its recount: the entry then says
  // the scan set the count (inside the scan's entry, whose station it keeps).
  std::optional<HistoryScope> recounted;
  const auto make = [&]() -> kit::Severity {
    f.Clear();
    f.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(scan.sortNumber));
    // Without the watch, a write over another station's change would pass.
    if (f.Watch() != 0 || access->TryGetByKey(PID::PISORTKEY) != kit::SevBenign) {
      const int code = rt::ErrorCodeNow();
      failure = code == rt::ErrNoRecord || code == rt::ErrNoMoreRecords
                    ? Written{"the line is no longer on the count list"}
                    : Refusal(0, code, lost(), false);
      return kit::SevNotify;
    }
    // The line as read is what the count history's entry says it was.
    relations->RememberLinks();
    const rt::Decimal now = f.Field(PID::NEWONHAND).Number();
    // The first count of a line sent back for a recount starts it anew;
    // the history keeps the count it replaces.
    recount = !undo && scan.add && AwaitsRecount(scan.sortNumber);
    next = recount ? scan.quantity : change(now, scan);
    recounted.reset();
    if (recount) recounted.emplace(kHistoryScan, "", "", "", scan.code + " = " + scan.quantity.ToString() + " (recount)");
    if (!FitsOnHand(next)) {
      failure.failure = "New On Hand would be " + next.ToString() + ", more than the line can hold";
      return kit::SevNotify;
    }
    if (!undo) {
      scan.before = now;
      scan.scannedBefore = FieldText(f, PID::SCANNED);
      scan.dateBefore = static_cast<int32_t>(f.Field(PID::NEWDATE).Number().ToInt());
    }
    scan.sku = FieldText(f, PID::SKU);
    scan.description = FieldText(f, PID::DESCRIPTION);
    f.Field(PID::NEWONHAND).SetNumber(next);
    f.Field(PID::SCANNED).SetText(undo ? scan.scannedBefore : "M");
    f.Field(PID::NEWDATE).SetNumber(rt::Decimal::FromInt(undo ? scan.dateBefore : rt::Today()));
    return kit::SevBenign;
  };
  // The entry says what was scanned; a station named around the counter
  // (a web station's) carries into it.
  const std::string sign = undo ? "-" : "+";
  HistoryScope entry(undo ? kHistoryUndoScan : kHistoryScan, "", "", "",
                     scan.code + (scan.add ? " " + sign + scan.quantity.ToString()
                                           : " = " + (undo ? scan.before : scan.quantity).ToString()));
  const auto deadline = std::chrono::steady_clock::now() + ScanCounter::kRetryFor;
  std::minstd_rand jitter(std::random_device{}());
  for (int attempt = 1;; ++attempt) {
    failure = {};
    kit::Severity written;
    {
      // A refusal the counter recovers from is nobody's business; the
      // quiet is this thread's alone, so other windows go on asking.
      kit::ErrorReporter::QuietThread quiet(AppErrors());
      written = relations->UpdateWithin(false, make);
    }
    if (written == kit::SevBenign) {
      scan.after = next;
      if (recount) scan.add = false;  // it set New On Hand; undo puts back what was there
      break;
    }
    if (!failure.failure.empty()) break;  // the line as read does not take the scan
    const int error = access->LASTERROR;
    const int code = AppErrors().CapturedErrorCode();
    if (error == kit::kMsgRecordChangedByOther && std::chrono::steady_clock::now() < deadline) {
      // Stations that met each other would meet again in step.
      const int most = std::min(50, 2 * attempt);
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + jitter() % most));
      continue;
    }
    // Now the counter gives up, so the user hears of it as of any other
    // refused write.
    access->ReportLastError();
    failure = Refusal(error, code, lost(), rt::OutcomesUnknown() != unknownBefore);
    break;
  }
  recounted.reset();  // before the scan's own entry scope ends: scopes nest
  access->CloseFile();
  return failure;
}

}  // namespace

bool FitsOnHand(const rt::Decimal& value) {
  // The most the field holds as PIDetail declares it, either way.
  static const rt::Decimal kMost = [] {
    const rt::FieldDesc& declared = *PIDetail().Layout().Field(PID::NEWONHAND);
    rt::FieldDesc d;
    d.type = declared.type;
    d.size = declared.size;
    d.places = declared.places;
    std::vector<std::byte> scratch(d.size);
    rt::AnyRef most(scratch.data(), d);
    most.Clear(rt::ClearTo::Highest);
    return most.Number();
  }();
  return value <= kMost && value >= -kMost;
}

Scan ScanCounter::Apply(std::string_view code, const rt::Decimal& quantity, bool add) {
  Scan scan;
  scan.code = Trim(code);
  scan.quantity = quantity;
  scan.add = add;
  scan.time = rt::Clock();

  std::vector<int32_t> lines;
  bool read = false;
  const uint64_t lostBefore = rt::ConnectionsLost();
  if (PIDetailFileAccess* access = PIDetailAccess();
      access != nullptr && access->OpenFile() == kit::SevBenign) {
    // The file opens lazily, on the first operation that needs it.
    access->ClaimFile(kit::UseBorrow);
    rt::File& f = *access->FILE;
    read = LinesWhere(f, PID::PISKUKEY, PID::SKU, scan.code, &lines) &&
           (!lines.empty() || LinesWhere(f, PID::PIPARTKEY, PID::PARTNUMBER, scan.code, &lines));
    access->CloseFile();
  }
  scan.matches = static_cast<int>(lines.size());
  if (!read) {
    // Not knowing what is on the list is no reason to say it is not there.
    scan.result = Scan::Result::Refused;
    scan.lost = rt::ConnectionsLost() != lostBefore;
    scan.reason = scan.lost ? "the connection to the database server was lost" : "the count lines cannot be read";
  } else if (quantity.Normalized().Places() > PIDetail().Layout().Field(PID::NEWONHAND)->places) {
    // Rounded, it would count another quantity than the one given.
    scan.result = Scan::Result::Refused;
    scan.reason = "the quantity has more decimals than New On Hand holds";
  } else if (scan.code.empty() || lines.empty()) {
    scan.result = Scan::Result::NotOnList;
    scan.reason = "not on the count list";
  } else if (lines.size() > 1) {
    scan.result = Scan::Result::Ambiguous;
    scan.reason = "matches " + std::to_string(lines.size()) + " lines";
  } else {
    scan.sortNumber = lines.front();
    const Written written = Write(scan, Counted, false);
    scan.reason = written.failure;
    scan.lost = written.lost;
    scan.result = written.unknown          ? Scan::Result::Unknown
                  : written.failure.empty() ? Scan::Result::Counted
                                            : Scan::Result::Refused;
  }
  history_.push_back(scan);
  return scan;
}

bool ScanCounter::CanUndo() const {
  return std::any_of(history_.begin(), history_.end(),
                     [](const Scan& s) { return s.Counted() && !s.undone; });
}

bool ScanCounter::UndoLast(Scan* undone) {
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    if (!it->Counted() || it->undone) continue;
    Scan attempt = *it;
    const std::string failure = Write(attempt, TakenBack, true).failure;
    if (failure.empty()) {
      it->undone = true;
      it->after = attempt.after;
    }
    if (undone != nullptr) {
      *undone = attempt;
      undone->reason = failure;
    }
    return failure.empty();
  }
  return false;
}

int ScanCounter::LinesCounted() const {
  std::set<int32_t> lines;
  for (const Scan& s : history_) {
    if (s.Counted() && !s.undone) lines.insert(s.sortNumber);
  }
  return static_cast<int>(lines.size());
}

int ScanCounter::NotCounted() const {
  return static_cast<int>(std::count_if(history_.begin(), history_.end(),
                                        [](const Scan& s) { return !s.Counted(); }));
}

int ScanCounter::OutcomeUnknown() const {
  return static_cast<int>(std::count_if(history_.begin(), history_.end(),
                                        [](const Scan& s) { return s.result == Scan::Result::Unknown; }));
}

std::string ScanCounter::Totals() const {
  return TotalsText(ScanCount(), LinesCounted(), NotCounted() - OutcomeUnknown(), OutcomeUnknown());
}

std::string TotalsText(int scans, int lines, int notCounted, int unknown) {
  std::string s = std::to_string(scans) + (scans == 1 ? " scan, " : " scans, ") + std::to_string(lines) +
                  (lines == 1 ? " line counted, " : " lines counted, ") + std::to_string(notCounted) +
                  " not counted";
  if (unknown > 0) s += ", " + std::to_string(unknown) + " outcome unknown";
  return s;
}

}  // namespace app
