/*
 * Turns the active sort order into order text and filter text for a runtime view, then walks the
 * view record by record. Setup claims the view's files and takes or makes the list of orders;
 * declaring orders, filters and range limits only edits that list. OpenView, which ResetView runs
 * first, opens the view and pushes both texts. ApplyLimits rebuilds the filter when a limit value
 * has moved, reads pass through AcceptRecord, and PrepareRecord copies limit values into a new
 * record. Shutdown undoes all this once, from the range lists to the claimed files.
 */
#include "browse/view_cursor.h"

#include <algorithm>
#include <cstdlib>

#include "data/file_access.h"
#include "data/file_registry.h"
#include "data/relation_links.h"
#include "data/use_type.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/data/expr/regex.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"
#include "runtime/storage/view.h"

namespace kit {

namespace {

constexpr size_t kMaxFilter = 4999;
constexpr size_t kMaxComponentName = 499;
constexpr size_t kMaxValueText = 1999;
constexpr size_t kMaxFilterId = 30;
constexpr size_t kMaxLabel = 99;

// Filter ids compare as the fixed-length strings they are stored in.
std::string FilterId(std::string_view id) {
  // Cutting to 30 characters first and trimming afterwards makes ids that differ only in trailing
  // spaces, or only beyond the 30th character, name the same filter.
  std::string s(id.substr(0, std::min(id.size(), kMaxFilterId)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool IsText(const rt::AnyRef& r) {
  return !r.IsNull() && (r.Type() == rt::FieldType::String || r.Type() == rt::FieldType::CString);
}

std::string Doubled(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// Null for a missing list or an index outside 1 to the size; Differs reads that null as no change.
FieldPair* Pair(const BufferedFieldPairList* list, size_t i) {  // 1-based
  if (!list || !list->LIST || i < 1 || i > list->LIST->size()) return nullptr;
  return (*list->LIST)[i - 1].get();
}

bool Differs(const FieldPair* p) { return p && p->LEFT.Compare(p->RIGHT) != 0; }

}  // namespace

// Overrides in a derived class can no longer run at this point, so only this class's own cleanup
// happens here.
ViewCursor::~ViewCursor() { ViewCursor::Dispose(); }

void ViewCursor::Setup(rt::View* view, RelationLinks* primary, SortOrderList* orders) {
  INITED = 1;
  VIEW = view;
  PRIMARY = primary;
  if (orders) {
    ORDER = orders;
    DISPOSEORDER = 0;
  } else {
    ownOrder_ = std::make_unique<SortOrderList>();
    ORDER = ownOrder_.get();
    DISPOSEORDER = 1;
  }
  SAVEDBUFFERS = std::make_unique<std::vector<SavedViewBuffer>>();
  PAGESIZE = 20;
  PAGESBEHIND = 2;
  PAGESAHEAD = 0;
  TIMEOUT = 60;
  KILLED = 0;
  // Must come after VIEW is set, since the file count is read from the view.
  ClaimFiles();
}

int ViewCursor::ViewFileCount() const {
  return VIEW ? std::atoi(VIEW->Property(rt::PropViewFileCount).c_str()) : 0;
}

FileAccess* ViewCursor::PrimaryFile() const { return PRIMARY ? PRIMARY->ME : nullptr; }

SortOrder* ViewCursor::ActiveOrder() const { return ORDER ? ORDER->Current() : nullptr; }

void ViewCursor::ClaimFiles() {
  FileRegistry& registry = ThreadFileRegistry();
  for (int i = 1; i <= ViewFileCount(); ++i) {
    rt::File* file = VIEW->ViewFile(i);
    FileAccess* access = registry.FindFileAccess(file);
    // The relations are opened before the claim because ClaimFile reports an error for a lazily
    // opened file that has no counted open yet.
    if (RelationLinks* links = registry.FindRelationLinks(file)) links->OpenAll(false);
    // Set before the claim is tried, so that ReleaseFiles still closes the relations when a claim
    // fails and ends the loop early.
    USED = 1;
    if (access && access->ClaimFile(UseBorrow) != SevBenign) return;
  }
}

void ViewCursor::ReleaseFiles() {
  if (!USED) return;
  FileRegistry* registry = FindThreadFileRegistry();
  for (int i = 1; registry && i <= ViewFileCount(); ++i) {
    if (RelationLinks* links = registry->FindRelationLinks(VIEW->ViewFile(i))) links->CloseAll(false);
  }
  USED = 0;
}

// Runs once after Setup; later calls return at the first test. The entries are emptied even when
// the caller supplied the list, but only a list made by Setup is freed. The view is closed while
// its files are still claimed, and the files are released last.
void ViewCursor::Shutdown() {
  if (!INITED || KILLED) return;
  for (long n = 1; ORDER && n <= ORDER->Records(); ++n) {
    SortOrder* o = ORDER->At(n);
    if (o->RANGELIST) o->RANGELIST->Shutdown();
    o->RANGELIST.reset();
    o->FILTER.reset();
    o->ORDER.reset();
    o->FREEELEMENT = rt::AnyRef();
  }
  ownOrder_.reset();
  ORDER = nullptr;
  SAVEDBUFFERS.reset();
  CloseView();
  ReleaseFiles();
  KILLED = 1;
}

void ViewCursor::Dispose() {
  if (INITED && !KILLED) Shutdown();
}

// Needs Setup first, because ORDER is used unchecked. No range pairs exist yet, so the free
// element is the key's first component.
long ViewCursor::DeclareSortOrder(int key) {
  SortOrder& o = ORDER->Append();
  o.MAINKEY = key;
  o.RANGELIST = std::make_unique<BufferedFieldPairList>();
  o.RANGELIST->Setup();
  FileAccess* primary = PrimaryFile();
  if (key && primary && primary->KeyComponentCount(key) >= 1) {
    o.FREEELEMENT = primary->KeyComponentField(key, 1);
  }
  // DefineOrder writes to the active entry, so this relies on Append having made the new entry the
  // current one.
  DefineOrder(primary ? primary->KeyOrderText(key, 1) : std::string());
  return ORDER->Records();
}

// Zero stands for the first order. Choosing the order that is already current answers false, so a
// caller can skip work when nothing changed.
bool ViewCursor::SelectSortOrder(long n) {
  if (n == 0) n = 1;
  if (!ORDER || n == ORDER->Pointer()) return false;
  return ORDER->Select(n);
}

void ViewCursor::DefineOrder(std::string_view text) {
  SortOrder* o = ActiveOrder();
  if (!o) return;
  o->ORDER.reset();
  if (!text.empty()) o->ORDER = std::make_unique<std::string>(text);
}

void ViewCursor::AddToOrder(std::string_view text) {
  SortOrder* o = ActiveOrder();
  if (!o) return;
  if (!o->ORDER) {
    DefineOrder(text);
  } else if (!text.empty() && text.front() == '*') {
    DefineOrder(text.substr(1));
  } else {
    DefineOrder(*o->ORDER + "," + std::string(text));
  }
}

void ViewCursor::DefineFilter(std::string_view text) { DefineFilter(text, kStandardFilterId); }

// Empty text removes the filter with this id, or does nothing if there is none; other text adds or
// replaces it. With "5 Standard" present, "7 X" is inserted before it and "3 X" after it, and
// RebuildFilter joins them in that order.
void ViewCursor::DefineFilter(std::string_view text, std::string_view id) {
  SortOrder* o = ActiveOrder();
  if (!o) return;
  if (!o->FILTER) o->FILTER = std::make_unique<std::vector<NamedFilter>>();
  std::vector<NamedFilter>& list = *o->FILTER;
  std::string key = FilterId(id);
  auto at = std::find_if(list.begin(), list.end(), [&](const NamedFilter& f) { return f.ID == key; });
  if (at == list.end()) {
    if (text.empty()) return;
    // Descending ID order: before the first entry whose ID is lower.
    at = std::find_if(list.begin(), list.end(), [&](const NamedFilter& f) { return f.ID < key; });
    at = list.insert(at, NamedFilter{key, nullptr});
  }
  if (text.empty()) {
    list.erase(at);
  } else {
    at->FILTER = std::make_unique<std::string>(text);
  }
}

void ViewCursor::PushOrder() {
  SortOrder* o = ActiveOrder();
  if (!VIEW) return;
  // An order without text still pushes an empty string, so the text of the previously active order
  // does not stay in the view.
  if (VIEW->SetOrder(o && o->ORDER ? *o->ORDER : std::string()) != rt::ErrNone) {
    if (FileAccess* p = PrimaryFile()) p->ReportError(kMsgViewOpenError);
  }
}

// Needs an active order, which RebuildFilter has checked. LEFT's type decides whether the value is
// quoted, while the value itself comes from RIGHT. Text is cut before its quotes are doubled, so a
// doubled pair is never split: O'Neil becomes 'O''Neil', and UPPER('O''Neil') when the component
// name contains UPPER(.
std::string ViewCursor::ValueText(size_t i, const std::string& name) const {
  const FieldPair* p = Pair(ActiveOrder()->RANGELIST.get(), i);
  if (!p) return std::string();
  if (IsText(p->LEFT)) {
    std::string text = p->RIGHT.Text();
    if (text.size() > kMaxValueText) text.resize(kMaxValueText);
    std::string quoted = "'" + Doubled(text) + "'";
    if (name.find("UPPER(") != std::string::npos) quoted = "UPPER(" + quoted + ")";
    return quoted;
  }
  return p->RIGHT.Text();
}

// Writes the range limits first and then each named filter in parentheses, all joined by AND. Pair
// i belongs to key component i, except that the last pair of a LimitRange shares the component of
// the pair before it.
void ViewCursor::RebuildFilter() {
  SortOrder* o = ActiveOrder();
  if (!VIEW || !o) return;
  FileAccess* primary = PrimaryFile();
  auto name = [&](size_t i) {
    std::string s = primary ? primary->KeyComponentName(o->MAINKEY, static_cast<int>(i)) : std::string();
    if (s.size() > kMaxComponentName) s.resize(kMaxComponentName);
    return s;
  };
  std::string f;
  size_t n = o->RANGELIST ? o->RANGELIST->Count() : 0;
  switch (o->LIMITTYPE) {
    case LimitFixed:
    case LimitFollowLast:
    case LimitFollowAll:
      for (size_t i = 1; i <= n; ++i) {
        if (i > 1) f += " AND ";
        std::string nm = name(i);
        f += nm + " = " + ValueText(i, nm);
      }
      break;
    case LimitRange:
      if (n >= 2) {
        // With three pairs holding 3, 10 and 20 on components A and B, this gives A = 3 AND B >=
        // 10, and the lines after the loop add AND B <= 20. With two pairs there is no equality
        // part.
        for (size_t i = 1; i + 1 <= n; ++i) {
          if (i + 1 < n) {
            if (i > 1) f += " AND ";
          } else if (!f.empty()) {
            f += " AND ";
          }
          std::string nm = name(i);
          f += nm + (i + 1 < n ? " = " : " >= ") + ValueText(i, nm);
        }
        std::string nm = name(n - 1);
        f += " AND " + nm + " <= " + ValueText(n, nm);
      }
      break;
    default:
      break;
  }
  if (o->FILTER) {
    for (const NamedFilter& nf : *o->FILTER) {
      f += f.empty() ? "(" : " AND (";
      f += nf.FILTER ? *nf.FILTER : std::string();
      f += ")";
    }
  }
  if (f.size() > kMaxFilter) f.resize(kMaxFilter);
  if (VIEW->SetFilter(f) != rt::ErrNone && primary) primary->ReportError(kMsgViewOpenError);
}

// Rebuilds the filter only when a limit value has moved, and answers true only then. LimitFixed
// and unknown types answer false.
bool ViewCursor::ApplyLimits() {
  SortOrder* o = ActiveOrder();
  if (!o || !o->RANGELIST) return false;
  BufferedFieldPairList& pairs = *o->RANGELIST;
  size_t n = pairs.Count();
  auto followLast = [&]() {
    // Only the last pair is watched; earlier pairs keep the values they have.
    FieldPair* last = Pair(&pairs, n);
    if (!Differs(last)) return false;
    last->RIGHT.Assign(last->LEFT);
    RebuildFilter();
    return true;
  };
  switch (o->LIMITTYPE) {
    case LimitRange: {
      FieldPair* low = n >= 2 ? Pair(&pairs, n - 1) : nullptr;
      // A changed low end takes over both ends before one rebuild, so the filter never mixes a new
      // low with an old high. If the low end is unchanged, the high end is checked alone.
      if (Differs(low)) {
        low->RIGHT.Assign(low->LEFT);
        FieldPair* high = Pair(&pairs, n);
        high->RIGHT.Assign(high->LEFT);
        RebuildFilter();
        return true;
      }
      return followLast();
    }
    case LimitFollowLast:
      return followLast();
    case LimitFollowAll:
      // Here RIGHT is compared with the pair's saved value, not with LEFT. The saved value starts
      // blank, so the first call rebuilds unless every RIGHT is blank too.
      if (pairs.RightEqualsBuffer()) return false;
      pairs.SetBufferFromRight();
      RebuildFilter();
      return true;
    default:
      return false;
  }
}

void ViewCursor::OpenView() {
  if (!VIEW) return;
  if (!OPENED) {
    int code = VIEW->Open(rt::OpenReadWrite | rt::DenyWrite);
    if (code == rt::ErrNone) {
      // A view that was already open is accepted but OPENED stays 0, so CloseView leaves it open
      // for whoever opened it; only a forced close ends it.
      OPENED = 1;
    } else if (code != rt::ErrAlreadyOpen) {
      if (FileAccess* p = PrimaryFile()) p->ReportError(kMsgViewOpenError);
    }
    VIEW->Buffer(PAGESIZE, PAGESBEHIND, PAGESAHEAD, TIMEOUT);
  }
  // Both texts are pushed on every call, even when the view is already open, which is how a newly
  // selected order or filter takes effect.
  PushOrder();
  RebuildFilter();
}

void ViewCursor::CloseViewForced(bool force) {
  if (!VIEW || !(OPENED || force)) return;
  VIEW->Close();
  OPENED = 0;
}

void ViewCursor::CloseView() { CloseViewForced(false); }

void ViewCursor::ResetView(int components) {
  OpenView();
  if (VIEW && VIEW->Set(components) != rt::ErrNone) {
    if (FileAccess* p = PrimaryFile()) p->ReportError(kMsgViewOpenError);
  }
}

void ViewCursor::ResetView() { ResetView(0); }

// Loops until a record is accepted, AcceptRecord asks to stop, or the view fails. A stop and the
// end of the records both answer SevNotify, so callers cannot tell them apart; any other error is
// reported and answers SevFatal.
Severity ViewCursor::Read(bool forward) {
  if (!VIEW) return SevNotify;
  for (;;) {
    int code = forward ? VIEW->Next() : VIEW->Previous();
    if (code == rt::ErrNone) {
      uint8_t answer = AcceptRecord();
      if (answer == 0) return SevBenign;
      if (answer == 1) return SevNotify;
      continue;
    }
    if (code == rt::ErrNoMoreRecords) return SevNotify;
    if (FileAccess* p = PrimaryFile()) p->ReportError(kMsgRecordRetrievalError);
    return SevFatal;
  }
}

Severity ViewCursor::ReadNext() { return Read(true); }
Severity ViewCursor::ReadPrevious() { return Read(false); }

uint8_t ViewCursor::AcceptRecord() { return 0; }

Severity ViewCursor::PrepareRecord(bool keepBuffers) {
  if (!keepBuffers) ClearRecords();
  SortOrder* o = ActiveOrder();
  FileAccess* primary = PrimaryFile();
  if (o && o->RANGELIST && primary) {
    size_t n = o->RANGELIST->Count();
    size_t last = 0;
    switch (o->LIMITTYPE) {
      case LimitFixed:
      case LimitFollowLast:
      case LimitFollowAll:
        last = n;
        break;
      case LimitRange:
        // The last two pairs are the low and high ends of one component, which gives no single
        // value to fill in. With three pairs only component 1 is set.
        last = n >= 2 ? n - 2 : 0;
        break;
      default:
        break;
    }
    for (size_t i = 1; i <= last; ++i) {
      rt::AnyRef field = primary->KeyComponentField(o->MAINKEY, static_cast<int>(i));
      // The pair exists because i never exceeds the pair count.
      if (!field.IsNull()) field.Assign(Pair(o->RANGELIST.get(), i)->RIGHT);
    }
  }
  // The buffers are ready (cleared or kept, limits filled in): the file
  // must keep them, or the limit values would be lost again.
  return primary ? primary->PrepareRecord(true) : SevBenign;
}

// Files without an access object are skipped. The ids stay valid for one RestoreFileBuffers, which
// empties the list so that a second call does nothing.
void ViewCursor::SaveFileBuffers() {
  if (!SAVEDBUFFERS) return;
  SAVEDBUFFERS->clear();
  FileRegistry& registry = ThreadFileRegistry();
  for (int i = 1; i <= ViewFileCount(); ++i) {
    if (FileAccess* a = registry.FindFileAccess(VIEW->ViewFile(i))) {
      SAVEDBUFFERS->push_back(SavedViewBuffer{a->SaveRecordBuffer(), a});
    }
  }
}

void ViewCursor::RestoreFileBuffers() {
  if (!SAVEDBUFFERS) return;
  for (SavedViewBuffer& b : *SAVEDBUFFERS) b.FM->RestoreRecordBuffer(b.BUFF, true);
  SAVEDBUFFERS->clear();
}

void ViewCursor::ClearRecords() {
  for (int i = 1; i <= ViewFileCount(); ++i) {
    if (rt::File* f = VIEW->ViewFile(i)) f->Clear();
  }
}

// The first key component the limits leave open. One fixed pair leaves component 2; a range with
// three pairs uses two components and leaves component 3. The answer is 0 when the key has no
// component that far.
uint8_t ViewCursor::FreeComponentIndex() {
  SortOrder* o = ActiveOrder();
  FileAccess* primary = PrimaryFile();
  if (!o || !o->MAINKEY || !primary) return 0;
  size_t n = o->RANGELIST ? o->RANGELIST->Count() : 0;
  size_t p = o->LIMITTYPE == LimitRange ? n : n + 1;
  return static_cast<size_t>(primary->KeyComponentCount(o->MAINKEY)) >= p ? static_cast<uint8_t>(p) : 0;
}

std::string ViewCursor::FreeComponentName() {
  uint8_t i = FreeComponentIndex();
  return i ? PrimaryFile()->KeyComponentName(ActiveOrder()->MAINKEY, i) : std::string();
}

bool ViewCursor::FreeComponentAscending() {
  uint8_t i = FreeComponentIndex();
  return i ? PrimaryFile()->KeyComponentAscending(ActiveOrder()->MAINKEY, i) : true;
}

// Finds the view field that shares the given field's memory, takes its label, and reads the sign
// before that label in the view's order text. Anything not found counts as ascending.
bool ViewCursor::IsFieldAscending(const rt::AnyRef& field) {
  if (!VIEW || field.IsNull()) return true;
  std::string label;
  int count = std::atoi(VIEW->Property(rt::PropFieldCount).c_str());
  for (int b = 1; b <= count && label.empty(); ++b) {
    int fileNo = std::atoi(VIEW->Property(rt::PropViewFieldFile, b).c_str());
    rt::File* file = VIEW->ViewFile(fileNo);
    int fieldNo = std::atoi(VIEW->Property(rt::PropComponentField, b).c_str());
    if (!file) continue;
    if (file->Field(fieldNo).Data() == field.Data()) {
      label = file->Decl().Property(rt::PropFieldLabel, fieldNo);
      if (label.size() > kMaxLabel) label.resize(kMaxLabel);
    }
  }
  if (label.empty()) return true;
  const std::string order = VIEW->Property(rt::PropViewOrder);
  for (const std::string& term : {label, "UPPER(" + label + ")"}) {
    // The term must be followed by a comma or the end of the text, so PID:SKU does not match
    // inside PID:SKU2. In "+PID:SKU,-PID:DATE" the match for PID:DATE begins at its minus sign,
    // and the position is 1-based.
    std::string pattern = "[-+]" + rt::RegexEscape(term) + "\\(,\\|$\\)";
    rt::RegexMatch m = rt::RegexFind(pattern, order, 1, true);
    if (m.position > 0) return order[static_cast<size_t>(m.position - 1)] == '+';
  }
  return true;
}

// Like AddRangePair, this only edits the active order; the view sees the change at the next
// RebuildFilter.
void ViewCursor::SetLimitType(uint8_t type) {
  if (SortOrder* o = ActiveOrder()) o->LIMITTYPE = type;
}

void ViewCursor::AddRangePair(const rt::AnyRef& left, const rt::AnyRef& right) {
  SortOrder* o = ActiveOrder();
  if (o && o->RANGELIST) o->RANGELIST->AppendPair(left, right);
}

}  // namespace kit
