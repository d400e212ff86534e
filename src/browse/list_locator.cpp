/*
 * Turns typed text into a search value in the record field that the list positions by. Text
 * arrives in SHADOW either from the entry control, finished by AcceptEntry, or key by key through
 * HandleKey; both then write FREEELEMENT, adding the mark when the view cursor reports a
 * descending order. Setup has to run first, as it supplies the cursor, the control and the field.
 * The base class versions of the typing operations do nothing and answer 0 or an empty text, so a
 * list can call them on a locator of either kind.
 */
#include "browse/list_locator.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "browse/list_alert_slots.h"
#include "browse/view_cursor.h"
#include "runtime/data/expr/quote.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace kit {

namespace {

// Marks a search value of a descending order: it sorts after every value
// that begins with the typed text.
constexpr char kDescendingMark = static_cast<char>(254);

// An empty string counts as blank too, since the search then finds no character other than a
// space.
bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------
// ListLocator

void ListLocator::Setup(int32_t control, rt::AnyRef searchField, uint8_t noCase, ViewCursor* browse) {
  VIEWMANAGER = browse;
  Bind(control, searchField, noCase);
}

void ListLocator::EnableEntry(bool flag) {
  if (CONTROL) rt::SetProp(CONTROL, rt::PropDisable, flag ? 0L : 1L);
}

// Without a view cursor the order is taken as ascending, so no mark is added.
bool ListLocator::Ascending() { return VIEWMANAGER ? VIEWMANAGER->IsFieldAscending(FREEELEMENT) : true; }

// Drops only the reference. The methods that write the field test IsNull, so they skip it from
// then on.
void ListLocator::Dispose() { FREEELEMENT = rt::AnyRef(); }
std::string ListLocator::GetTypedText() { return std::string(); }

void ListLocator::Bind(int32_t control, rt::AnyRef searchField, uint8_t noCase) {
  FREEELEMENT = searchField;
  CONTROL = control;
  NOCASE = noCase;
}

void ListLocator::AfterLocate() {}

void ListLocator::ClearSearch() {
  if (!FREEELEMENT.IsNull()) FREEELEMENT.SetText("");
}

// Moves the locator to another field and starts an empty search there; CONTROL and NOCASE stay.
// SetTypedText is virtual, so a derived locator empties its own text as well.
void ListLocator::BindSearchField(rt::AnyRef field) {
  FREEELEMENT = field;
  if (!FREEELEMENT.IsNull()) FREEELEMENT.SetText("");
  SetTypedText("");
}

void ListLocator::RegisterKeys(int32_t) {}
void ListLocator::SetTypedText(std::string_view) {}
uint8_t ListLocator::AcceptEntry() { return 0; }
uint8_t ListLocator::HandleKey() { return 0; }
void ListLocator::RefreshDisplay() {}
void ListLocator::UpdateSearchValue() {}

// ---------------------------------------------------------------------------
// EntryListLocator

void EntryListLocator::Dispose() { ListLocator::Dispose(); }

std::string EntryListLocator::GetTypedText() { return SHADOW; }

// The control edits SHADOW in place, so the locator must stay alive while the control uses it. The
// declared size is the whole array, 39 characters and the terminator.
void EntryListLocator::BindEntry() {
  if (!CONTROL) return;
  rt::FieldDesc d;
  d.type = rt::FieldType::CString;
  d.size = sizeof SHADOW;
  rt::SetUse(CONTROL, rt::AnyRef(SHADOW, d));
}

void EntryListLocator::Bind(int32_t control, rt::AnyRef searchField, uint8_t noCase) {
  SHADOW[0] = '\0';
  // The base class stores CONTROL, which BindEntry needs, so it must run first.
  ListLocator::Bind(control, searchField, noCase);
  BindEntry();
}

void EntryListLocator::ClearSearch() {
  SHADOW[0] = '\0';
  BindEntry();
  ListLocator::ClearSearch();
  // Rebuilds the value after the base class has blanked the field; in a descending order the mark
  // is written even with nothing typed.
  UpdateSearchValue();
}

void EntryListLocator::SetTypedText(std::string_view text) {
  // Longer text is cut: of 45 characters the first 39 are kept, leaving room for the terminator.
  size_t n = std::min(text.size(), kMaxTyped);
  std::memcpy(SHADOW, text.data(), n);
  SHADOW[n] = '\0';
}

// SHADOW keeps the text as typed; only the copy is changed. With NOCASE set and a descending
// order, "abc" gives "ABC" followed by the mark, which is added after quoting so that it stays the
// last character.
void EntryListLocator::UpdateSearchValue() {
  bool ascending = Ascending();
  std::string text = SHADOW;
  if (NOCASE != 0) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  text = rt::QUOTE(text);
  if (!ascending) text += kDescendingMark;
  if (!FREEELEMENT.IsNull()) FREEELEMENT.SetText(text);
  RefreshDisplay();
}

uint8_t EntryListLocator::AcceptEntry() {
  bool ascending = Ascending();
  // Blank is what the user typed: once read through a number picture a
  // blank entry is "0", and once in the search field it carries a
  // descending order's mark.
  const bool blank = CONTROL ? Blank(rt::GetProp(CONTROL, rt::PropScreenText)) : Blank(SHADOW);
  // Brings the entry's content into SHADOW, so it has to come before SHADOW is read.
  if (CONTROL) rt::Update(CONTROL);
  std::string text = SHADOW;
  if (!ascending) text += kDescendingMark;
  if (FREEELEMENT.IsNull()) return 0;
  FREEELEMENT.SetText(text);
  // The field has been written even when the answer is 0; the result only tells whether there is
  // something to look for.
  return blank ? 0 : 1;
}

void EntryListLocator::RefreshDisplay() {
  if (CONTROL) rt::Display(CONTROL);
}

// ---------------------------------------------------------------------------
// IncrementalListLocator

void IncrementalListLocator::RegisterKeys(int32_t listControl) {
  rt::SetProp(listControl, rt::PropAlert, static_cast<long>(rt::KeyBackspace), SlotBackspace);
  rt::SetProp(listControl, rt::PropAlert, static_cast<long>(rt::KeySpace), SlotSpace);
}

// Edits the typed text by one key and rebuilds the search value. A key without a character, other
// than Backspace and Space, answers 0 and changes nothing. Backspace on empty text still counts as
// taken, as does a fortieth character, which SetTypedText drops.
uint8_t IncrementalListLocator::HandleKey() {
  const int c = rt::KeyChar();
  const int key = rt::KeyCode();
  std::string typed = SHADOW;
  if (key == rt::KeyBackspace) {
    if (!typed.empty()) typed.pop_back();
  } else {
    if (key != rt::KeySpace && c == 0) return 0;
    typed += key == rt::KeySpace ? ' ' : static_cast<char>(c);
  }
  SetTypedText(typed);
  UpdateSearchValue();
  // UpdateSearchValue stores the text quoted; the quoting is undone here so that the field holds
  // the plain text, with the mark if there is one.
  if (!FREEELEMENT.IsNull()) FREEELEMENT.SetText(rt::UNQUOTE(FREEELEMENT.Text()));
  return 1;
}

}  // namespace kit
