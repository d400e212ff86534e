/*
 * Turns the count lines into report rows: the wanted lines of each department in SKU order, a
 * subtotal after them, and a grand total at the end. Next hands out one row per call and keeps its
 * whole position, running sums included, in a ReportMark, so Seek can go back to an earlier place
 * without reading the report from the start. LoadDepartment brings in one department at a time,
 * sorted in memory or, when too large, read through a second view. A failure leaves its text in
 * error_, and Next then gives nothing until a Seek clears it.
 */
#include "app/count/report_lines.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <climits>

#include "dictionary/pidetail.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/view.h"

namespace app::count {
namespace {

// A text field's bytes in the record buffer, without its trailing blanks.
std::string_view TrimmedText(const rt::AnyRef& f) {
  // The result points into the record buffer, so it must be used or copied before the next record
  // is read.
  std::string_view s(reinterpret_cast<const char*>(f.Data()), f.Size());
  if (f.Type() == rt::FieldType::CString) s = s.substr(0, s.find('\0'));
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// With the first byte most significant, comparing two numbers gives the same order as comparing
// the eight bytes from the left: "A1" followed by zeros comes before "A10".
uint64_t BigEndian(const char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

// Only the fields the report shows are read.
std::unique_ptr<rt::View> ReportView(rt::File& pid) {
  auto v = std::make_unique<rt::View>(pid);
  for (int field : {PID::DEPARTMENT, PID::SKU, PID::DESCRIPTION, PID::OLDONHAND, PID::NEWONHAND, PID::COST,
                    PID::SCANNED}) {
    v->Project(field);
  }
  return v;
}

int DepartmentInBuffer() {
  return static_cast<int>(PIDetail().Instance().Field(PID::DEPARTMENT).Number().ToInt());
}

}  // namespace

// An unknown word leaves `out` as it was.
bool ParseReportLines(const std::string& text, ReportLines* out) {
  if (text == "differences") *out = ReportLines::Differences;
  else if (text == "uncounted") *out = ReportLines::Uncounted;
  else if (text == "all") *out = ReportLines::All;
  else return false;
  return true;
}

// A subtotal leaves SKU and cost blank, and the grand total the department as well, since none of
// these has one value for many lines.
ReportCells CellsOf(const ReportRow& row) {
  ReportCells c;
  c.oldOnHand = row.oldOnHand.ToFixed(2);
  c.newOnHand = row.newOnHand.ToFixed(2);
  c.difference = row.difference.ToFixed(2);
  c.value = row.value.ToFixed(2);
  c.description = row.description;
  if (row.kind == ReportRow::Kind::Line) {
    c.department = std::to_string(row.department);
    c.sku = row.sku;
    c.cost = row.cost.ToFixed(3);
  } else if (row.kind == ReportRow::Kind::Subtotal) {
    c.department = std::to_string(row.department);
  }
  return c;
}

ReportReader::ReportReader(ReportLines lines, int64_t sortInMemory) : lines_(lines), sortInMemory_(sortInMemory) {}

ReportReader::~ReportReader() = default;

// Returns false so that a caller can report and leave in one statement. Where false or null can
// also mean the end of the data, callers tell the two apart by whether error_ is empty.
bool ReportReader::Fail(const std::string& what) {
  // A driver's failure (90) is told by the driver's own text, the reason
  // itself (a lost server, a damaged file), not by its code's name.
  const std::string& why = rt::FileErrorTextNow().empty() ? rt::ErrorTextNow() : rt::FileErrorTextNow();
  error_ = what + " (error " + std::to_string(rt::ErrorCodeNow()) + ": " + why + ")";
  return false;
}

bool ReportReader::Wanted(const Line& line) const {
  switch (lines_) {
    case ReportLines::Differences: return line.newOnHand != line.oldOnHand;
    case ReportLines::Uncounted: return !line.scanned;
    case ReportLines::All: return true;
  }
  return true;
}

// Appends the texts to text_ and keeps an offset, which stays good when text_ grows. With 100
// bytes already there, SKU "AB12" and description "Bolt" give text 100, the SKU at 100 to 103 and
// the description at 104 to 107.
ReportReader::Line ReportReader::FromBuffer() {
  rt::File& pid = PIDetail().Instance();
  std::string_view sku = TrimmedText(pid.Field(PID::SKU));
  std::string_view description = TrimmedText(pid.Field(PID::DESCRIPTION));
  Line l;
  l.text = static_cast<uint32_t>(text_.size());
  l.skuSize = static_cast<uint8_t>(sku.size());
  l.descriptionSize = static_cast<uint8_t>(description.size());
  text_ += sku;
  text_ += description;
  l.oldOnHand = pid.Field(PID::OLDONHAND).Number();
  l.newOnHand = pid.Field(PID::NEWONHAND).Number();
  l.cost = pid.Field(PID::COST).Number();
  l.scanned = !TrimmedText(pid.Field(PID::SCANNED)).empty();
  return l;
}

// INT_MIN starts at the first department; otherwise reading starts at `from`, or just past it when
// `after` is set. False with error_ empty means no department is left.
bool ReportReader::LoadDepartment(int from, bool after) {
  loaded_ = false;
  large_ = false;
  group_.clear();
  text_.clear();
  bySku_.reset();
  rt::File& pid = PIDetail().Instance();
  if (!byDepartment_) {
    byDepartment_ = ReportView(pid);
    if (byDepartment_->SetOrder("PID:DEPARTMENT") != 0) return Fail("The report's order was refused");
  }
  rt::View& v = *byDepartment_;
  if (!v.IsOpen() && v.Open() != 0) return Fail("The count lines could not be read");
  int code;
  if (from == INT_MIN) {
    code = v.Set(0);
  } else {
    // 32767 is taken as the highest department number, so nothing is looked for beyond it.
    if (after && from >= SHRT_MAX) return false;
    pid.Field(PID::DEPARTMENT).SetNumber(rt::Decimal::FromInt(after ? from + 1 : from));
    code = v.Set(1);
  }
  if (code != 0) return Fail("The count lines could not be read");
  code = v.Next();
  if (code == rt::ErrNoMoreRecords) return false;
  if (code != 0) return Fail("The count lines could not be read");
  int department = DepartmentInBuffer();
  while (code == 0 && DepartmentInBuffer() == department) {
    // Tested before the line is added: with a limit of 1000, a department of exactly 1000 lines is
    // still sorted in memory, and the 1001st line makes it large.
    if (static_cast<int64_t>(group_.size()) >= sortInMemory_) {
      large_ = true;
      break;
    }
    group_.push_back(FromBuffer());
    code = v.Next();
  }
  if (code != 0 && code != rt::ErrNoMoreRecords) return Fail("The count lines could not be read");
  if (large_) {
    // Too many to sort here: the SKU key gives the order, the filter the
    // department (read once per large department, never per line).
    group_.clear();
    group_.shrink_to_fit();
    text_.clear();
    text_.shrink_to_fit();
    bySku_ = ReportView(pid);
    if (bySku_->SetOrder("UPPER(PID:SKU)") != 0 ||
        bySku_->SetFilter("PID:DEPARTMENT = " + std::to_string(department)) != 0 || bySku_->Open() != 0 ||
        bySku_->Set(0) != 0) {
      return Fail("The count lines of department " + std::to_string(department) + " could not be read");
    }
    skuRead_ = 0;
  } else {
    // The department key gives equal departments in the order they were
    // added, so sorting by SKU and then by place in group_ gives the SKU
    // key's order: by SKU whatever its case, then as added.  The SKU key
    // orders ASCII letters without their case, a shorter SKU before a
    // longer one it begins (the zeros after it sort first).
    order_.resize(group_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
      const Line& l = group_[i];
      // Zero-filled to 16 bytes, so "ab1" becomes "AB1" and 13 zeros, compared as two 8-byte
      // numbers instead of text.
      std::array<char, 16> key{};
      for (size_t k = 0; k < l.skuSize && k < key.size(); ++k) {
        char c = text_[l.text + k];
        key[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      }
      order_[i] = SortKey{BigEndian(key.data()), BigEndian(key.data() + 8), static_cast<uint32_t>(i)};
    }
    // std::sort may reorder equal keys, so the line's place settles ties and the order is the same
    // on each load. Seek relies on that, as a mark holds just an index.
    std::sort(order_.begin(), order_.end(), [](const SortKey& a, const SortKey& b) {
      if (a.high != b.high) return a.high < b.high;
      if (a.low != b.low) return a.low < b.low;
      return a.line < b.line;
    });
  }
  mark_.department = department;
  loaded_ = true;
  return true;
}

// Null means the end of the department or a failure. The small case reads at mark_.index, which
// the caller advances; the large case advances the view itself and reuses current_ and text_, so a
// line is good only until the next call.
const ReportReader::Line* ReportReader::NextLine() {
  if (!large_) {
    size_t i = static_cast<size_t>(mark_.index);
    if (i >= group_.size()) return nullptr;
    // The lines are taken in SKU order from where they were read: ask for
    // the ones a few steps on now, so they are at hand when their turn comes.
    if (i + kAhead < order_.size()) {
      const Line& later = group_[order_[i + kAhead].line];
      __builtin_prefetch(&later);
      __builtin_prefetch(reinterpret_cast<const char*>(&later) + 64);
      __builtin_prefetch(text_.data() + later.text);
    }
    return &group_[order_[i].line];
  }
  int code = bySku_->Next();
  if (code == rt::ErrNoMoreRecords) return nullptr;
  if (code != 0) {
    Fail("The count lines of department " + std::to_string(mark_.department) + " could not be read");
    return nullptr;
  }
  ++skuRead_;
  text_.clear();
  current_ = FromBuffer();
  return &current_;
}

bool ReportReader::Next(ReportRow& row) {
  if (mark_.done || !error_.empty()) return false;
  ReportMark& m = mark_;
  if (!m.started) {
    m.started = true;
    // A file without lines is not a failure: loaded_ stays false and the loop below goes straight
    // to a grand total of zeros.
    if (!LoadDepartment(INT_MIN, false) && !error_.empty()) return false;
  }
  for (;;) {
    if (loaded_ && !m.subtotalGiven) {
      while (const Line* line = NextLine()) {
        const Line& l = *line;
        // Counts the lines read, not those shown: if 5 were read to show 2, the index is 5, the
        // place where Seek must resume.
        ++m.index;
        if (!Wanted(l)) continue;
        // Assigned field by field: the row's strings keep their memory.
        row.kind = ReportRow::Kind::Line;
        row.department = m.department;
        row.sku.assign(text_, l.text, l.skuSize);
        row.description.assign(text_, l.text + l.skuSize, l.descriptionSize);
        row.oldOnHand = l.oldOnHand;
        row.newOnHand = l.newOnHand;
        row.difference = l.newOnHand - l.oldOnHand;
        row.cost = l.cost;
        // Old 5.00, new 3.00 and cost 1.250 give -2.00 x 1.250 = -2.50. The value is brought to
        // two places before it is summed, so the subtotal adds up the values as printed.
        row.value = (row.difference * l.cost).Rescaled(2);
        m.deptOld = m.deptOld + row.oldOnHand;
        m.deptNew = m.deptNew + row.newOnHand;
        m.deptDiff = m.deptDiff + row.difference;
        m.deptValue = m.deptValue + row.value;
        ++m.shownInDept;
        return true;
      }
      if (!error_.empty()) return false;
      // Set even when no line was shown, so such a department is passed over without a subtotal
      // row.
      m.subtotalGiven = true;
      if (m.shownInDept > 0) {
        row = ReportRow{};
        row.kind = ReportRow::Kind::Subtotal;
        row.department = m.department;
        row.description = "Department " + std::to_string(m.department) + " total";
        row.oldOnHand = m.deptOld;
        row.newOnHand = m.deptNew;
        row.difference = m.deptDiff;
        row.value = m.deptValue;
        // The grand total grows by whole departments as their subtotals are given, so a mark taken
        // inside a department does not yet hold that department in its totals.
        m.totalOld = m.totalOld + m.deptOld;
        m.totalNew = m.totalNew + m.deptNew;
        m.totalDiff = m.totalDiff + m.deptDiff;
        m.totalValue = m.totalValue + m.deptValue;
        return true;
      }
    }
    if (!loaded_ || !LoadDepartment(m.department, true)) {
      if (!error_.empty()) return false;
      loaded_ = false;
      m.done = true;
      // Clears the SKU and cost left by the last line, since the caller's row is reused.
      row = ReportRow{};
      row.kind = ReportRow::Kind::Total;
      row.description = "Grand total";
      row.oldOnHand = m.totalOld;
      row.newOnHand = m.totalNew;
      row.difference = m.totalDiff;
      row.value = m.totalValue;
      return true;
    }
    // Reset once the next department has loaded; the grand totals carry on.
    m.index = 0;
    m.shownInDept = 0;
    m.subtotalGiven = false;
    m.deptOld = m.deptNew = m.deptDiff = m.deptValue = rt::Decimal();
  }
}

void ReportReader::Seek(const ReportMark& mark) {
  error_.clear();
  mark_ = mark;
  loaded_ = false;
  // An unstarted mark lets Next begin from the top, and a finished one makes it return false, so
  // neither needs a department loaded.
  if (!mark.started || mark.done) return;
  if (!LoadDepartment(mark.department, false)) {
    if (error_.empty()) error_ = "The count lines changed while the report was open";
    return;
  }
  mark_ = mark;
  if (large_) {
    // A view cannot be entered at an index, so a large department is read again up to the mark; a
    // sorted one continues from mark_.index at once.
    for (int64_t i = 0; i < mark.index; ++i) {
      if (NextLine() == nullptr) break;
    }
  }
}

}  // namespace app::count
