/*
 * Declares the history file with its keys, copies entries between a HistoryEntry and the record
 * buffer, and derives the checksum and change text of an entry from PIDetail record images. The
 * functions work on buffers and memory alone; positioning, reading and adding records is left to
 * the callers in the access code.
 */
#include "dictionary/count_history.h"

#include <cstdio>
#include <cstring>

#include "dictionary/pidetail.h"
#include "runtime/core/system.h"
#include "runtime/data/any_ref.h"
#include "runtime/storage/file.h"

namespace app {
namespace {

// Field numbers follow from the order of these calls, so it must match the HIS field numbers that
// the keys and both copy functions use.
rt::RecordLayout CountHistoryLayout() {
  rt::RecordLayout r;
  r.AddLong("HIS:SEQUENCE");
  r.AddString("HIS:TIME", HIS::kTimeSize);
  r.AddString("HIS:STATION", HIS::kStationSize);
  r.AddString("HIS:USER", HIS::kUserSize);
  r.AddString("HIS:ACTION", HIS::kActionSize);
  r.AddLong("HIS:SORTNUMBER");
  // PutHistoryEntry repeats this width as a literal; the two must change together.
  r.AddString("HIS:SKU", 16);
  r.AddDecimal("HIS:OLDONHAND", 7, 2);
  r.AddDecimal("HIS:NEWONHAND", 7, 2);
  r.AddString("HIS:CHANGE", HIS::kChangeSize);
  r.AddString("HIS:REQUESTID", HIS::kRequestIdSize);
  r.AddLong("HIS:LINEBEFORE");
  r.AddLong("HIS:LINEAFTER");
  return r;
}

// Indexed by key number minus one, so the order must match the HIS key numbers and the AddKey
// calls below.
constexpr const char* kKeyLabels[] = {"HIS:SEQUENCEKEY", "HIS:LINEKEY", "HIS:SKUKEY", "HIS:REQUESTKEY"};

// Keeps at most `size` bytes of UTF-8 text without cutting a character.
std::string Fit(std::string text, size_t size) {
  if (text.size() <= size) return text;
  // text[n] is the first byte cut off. While it is a continuation byte the cut moves back: with
  // size 16 and a two-byte character at bytes 15 and 16, n goes to 15 and the whole character is
  // dropped.
  size_t n = size;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
  return text;
}

std::string Trimmed(std::string s) {
  size_t e = s.find_last_not_of(' ');
  // A text of blanks only has no last non-blank, so it becomes empty.
  s.resize(e == std::string::npos ? 0 : e + 1);
  return s;
}

// The name a change text gives each PIDetail field, as the forms show it.
const char* FieldCaption(int field) {
  switch (field) {
    case PID::SORTNUMBER: return "Sort Number";
    case PID::OLDONHAND: return "Old On Hand";
    case PID::NEWONHAND: return "New On Hand";
    case PID::OLDDATE: return "Old Date";
    case PID::NEWDATE: return "New Date";
    case PID::PARTNUMBER: return "Part Number";
    case PID::SKU: return "SKU";
    case PID::DESCRIPTION: return "Description";
    case PID::COST: return "Cost";
    case PID::VENDOR: return "Vendor";
    case PID::DEPARTMENT: return "Department";
    case PID::USERDEF: return "User Defined";
    case PID::PRICE: return "Price";
    case PID::SCANNED: return "Scan In";
    default: return "";
  }
}

// Gives every value a visible form, so that neither side of a change text is left empty: a zero or
// unconvertible date reads "(none)", an all-blank text "(blank)".
std::string ValueText(const rt::AnyRef& f, int field) {
  if (field == PID::OLDDATE || field == PID::NEWDATE) {
    int y = 0, m = 0, d = 0;
    const auto date = static_cast<int32_t>(f.Number().ToInt());
    if (date == 0 || !rt::YmdFromDate(date, y, m, d)) return "(none)";
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
  }
  std::string t = Trimmed(f.Text());
  return t.empty() ? "(blank)" : t;
}

}  // namespace

rt::FileDecl& CountHistory() {
  // The initialiser runs once even when threads arrive together, and the declaration is never
  // freed, so references to it stay valid.
  static rt::FileDecl* file = [] {
    auto* f = new rt::FileDecl("CountHistory", "HIS", "CNTHIST", CountHistoryLayout());
    rt::KeyDecl sequence;
    sequence.label = kKeyLabels[0];
    sequence.components = {{HIS::SEQUENCE, true}};
    sequence.primary = true;
    f->AddKey(sequence);
    rt::KeyDecl line;
    line.label = kKeyLabels[1];
    // SEQUENCE as the last component keeps the entries of one line in written order; NextOfLine
    // relies on it when it seeks from an entry's sequence + 1.
    line.components = {{HIS::SORTNUMBER, true}, {HIS::SEQUENCE, true}};
    f->AddKey(line);
    rt::KeyDecl sku;
    sku.label = kKeyLabels[2];
    sku.components = {{HIS::SKU, true}, {HIS::SEQUENCE, true}};
    sku.noCase = true;  // as PIDetail's SKU key
    f->AddKey(sku);
    rt::KeyDecl request;
    request.label = kKeyLabels[3];
    request.components = {{HIS::REQUESTID, true}, {HIS::SEQUENCE, true}};
    f->AddKey(request);
    f->SetThreaded(true);
    return f;
  }();
  return *file;
}

const char* CountHistoryKeyDescription(int key) {
  // Keys count from 1; any number outside the array answers an empty text.
  return key >= 1 && key <= 4 ? kKeyLabels[key - 1] : "";
}

// Sets every field, so nothing of the buffer's earlier record remains. Blank station and user are
// stored as given; WriteHistoryEntry fills them in beforehand.
void PutHistoryEntry(rt::File& h, const HistoryEntry& e) {
  h.Field(HIS::SEQUENCE).SetNumber(rt::Decimal::FromInt(e.sequence));
  h.Field(HIS::TIME).SetText(Fit(e.time, HIS::kTimeSize));
  h.Field(HIS::STATION).SetText(Fit(e.station, HIS::kStationSize));
  h.Field(HIS::USER).SetText(Fit(e.user, HIS::kUserSize));
  h.Field(HIS::ACTION).SetText(Fit(e.action, HIS::kActionSize));
  h.Field(HIS::SORTNUMBER).SetNumber(rt::Decimal::FromInt(e.sortNumber));
  h.Field(HIS::SKU).SetText(Fit(e.sku, 16));
  h.Field(HIS::OLDONHAND).SetNumber(e.oldOnHand);
  h.Field(HIS::NEWONHAND).SetNumber(e.newOnHand);
  h.Field(HIS::CHANGE).SetText(Fit(e.change, HIS::kChangeSize));
  h.Field(HIS::REQUESTID).SetText(Fit(e.requestId, HIS::kRequestIdSize));
  h.Field(HIS::LINEBEFORE).SetNumber(rt::Decimal::FromInt(e.lineBefore));
  h.Field(HIS::LINEAFTER).SetNumber(rt::Decimal::FromInt(e.lineAfter));
}

// Trimming takes off the field padding, so that texts compare equal to unpadded ones, as
// FindHistoryByRequest needs for the request id.
HistoryEntry GetHistoryEntry(rt::File& h) {
  HistoryEntry e;
  e.sequence = static_cast<int32_t>(h.Field(HIS::SEQUENCE).Number().ToInt());
  e.time = Trimmed(h.Field(HIS::TIME).Text());
  e.station = Trimmed(h.Field(HIS::STATION).Text());
  e.user = Trimmed(h.Field(HIS::USER).Text());
  e.action = Trimmed(h.Field(HIS::ACTION).Text());
  e.sortNumber = static_cast<int32_t>(h.Field(HIS::SORTNUMBER).Number().ToInt());
  e.sku = Trimmed(h.Field(HIS::SKU).Text());
  e.oldOnHand = h.Field(HIS::OLDONHAND).Number();
  e.newOnHand = h.Field(HIS::NEWONHAND).Number();
  e.change = Trimmed(h.Field(HIS::CHANGE).Text());
  e.requestId = Trimmed(h.Field(HIS::REQUESTID).Text());
  e.lineBefore = static_cast<int32_t>(h.Field(HIS::LINEBEFORE).Number().ToInt());
  e.lineAfter = static_cast<int32_t>(h.Field(HIS::LINEAFTER).Number().ToInt());
  return e;
}

int32_t LineChecksum(const std::byte* record, size_t size) {
  // Stored entries carry these checksums and NeverReachedLine compares them with fresh ones, so
  // another algorithm would no longer match the entries already written.
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) {
    h ^= static_cast<uint8_t>(record[i]);
    h *= 16777619u;
  }
  if (h == 0) h = 1;
  // All 32 bits are kept, so a hash of 0x80000000 or more becomes a negative LONG; only equality
  // between checksums has a meaning.
  return static_cast<int32_t>(h);
}

// Both pointers must lead to whole PIDetail records, since each field is read at its layout
// offset.
std::string DescribeLineChange(const std::byte* before, const std::byte* after) {
  const rt::RecordLayout& layout = PIDetail().Layout();
  std::string text;
  for (int field = 1; field <= layout.FieldCount(); ++field) {
    // New On Hand has columns of its own, and the sort number is the
    // line's identity, its own column too.
    if (field == PID::NEWONHAND || field == PID::SORTNUMBER) continue;
    const rt::FieldDesc* d = layout.Field(field);
    // Compares the stored bytes, so unchanged fields are skipped without being turned into text.
    if (std::memcmp(before + d->offset, after + d->offset, d->size) == 0) continue;
    rt::AnyRef was(const_cast<std::byte*>(before) + d->offset, *d);
    rt::AnyRef now(const_cast<std::byte*>(after) + d->offset, *d);
    if (!text.empty()) text += "; ";
    text += std::string(FieldCaption(field)) + ": " + ValueText(was, field) + " -> " + ValueText(now, field);
  }
  // The length is not limited here; PutHistoryEntry cuts the text to the CHANGE field's 160 bytes.
  return text;
}

}  // namespace app
