// BrowseList: set-up, sort orders, column bindings, the page loader and
// re-synchronising the page with the file.  Scrolling is in
// browse_scroll.cpp, locators in list_locator.cpp, events and record
// actions in browse_events.cpp.
#include "browse/browse_list.h"

#include <algorithm>
#include <climits>

#include "browse/browse_thumb.h"
#include "browse/list_locator.h"
#include "browse/list_queue_adapter.h"
#include "data/file_access.h"
#include "data/relation_links.h"
#include "errors/message_numbers.h"
#include "popup/popup_menu.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file.h"
#include "runtime/storage/view.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"
#include "window/window_controller.h"

namespace kit {

namespace {

// Positions are kept blank-padded in the queue; the runtime ignores the
// padding, and comparisons must too.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Fields of the descriptor other than type and size keep the defaults of rt::FieldDesc.
rt::FieldDesc Desc(rt::FieldType type, uint32_t size) {
  rt::FieldDesc d;
  d.type = type;
  d.size = size;
  return d;
}

// Shows the wait cursor while a load runs.
class WaitCursor {
 public:
  WaitCursor() { rt::SetCursor(rt::CursorBusy); }
  ~WaitCursor() { rt::SetCursor(""); }
};

}  // namespace

// The component only stores the reference, so it can be built before the list's other fields.
BrowseList::BrowseList() : WINDOWCOMPONENT(*this) {}

// The qualified call names this class's Shutdown outright. A list that was already shut down, or
// never set up, passes through it without effect.
BrowseList::~BrowseList() { BrowseList::Shutdown(); }

// ---------------------------------------------------------------------------
// Set-up and shut-down

void BrowseList::Setup(long listControl, rt::AnyRef rowPositionField, WindowController* window,
                       RelationLinks* primary, rt::Queue* displayQueue, rt::View* view) {
  // One adapter plays both roles, queue and list control, so it goes twice into the general Setup.
  // It must be set up first, because that Setup hands the list to the window.
  BEHAVIOR = std::make_unique<ListQueueAdapter>();
  BEHAVIOR->Setup(displayQueue, rowPositionField, listControl);
  Setup(BEHAVIOR.get(), BEHAVIOR.get(), view, primary, window);
}

void BrowseList::Setup(ILISTCONTROL* list, BROWSEQUEUE* queue, rt::View* view, RelationLinks* primary,
                       WindowController* window) {
  // SELECTING has to be set before this runs: it decides how the window registers the list and
  // whether the primary record is saved.
  PREVCHOICE = 0;
  WINDOW = window;
  LISTQUEUE = queue;
  ILC = list;
  SORT = std::make_unique<BrowseSortOrderList>();
  FIELDS = std::make_unique<FieldPairList>();
  FIELDS->Setup();
  POPUP = std::make_unique<PopupMenu>();
  EDITLIST = std::make_unique<ColumnEditorQueue>();
  RETAINROW = 1;
  POPUP->Setup();
  shutDown_ = false;
  // The view cursor receives a plain pointer to SORT, so SORT is created before this call and, in
  // Shutdown, released after the cursor has shut down.
  ViewCursor::Setup(view, primary, SORT.get());
  if (WINDOW) WINDOW->AddBrowse(WINDOWCOMPONENT, SELECTING);
  if (SELECTING) {
    if (FileAccess* p = PrimaryFile()) {
      p->ClaimFile(UseKeepRecord);
      BUFFER = p->SaveRecordBuffer();
    }
  }
}

void BrowseList::Shutdown() {
  // SORT doubles as the sign that Setup has run. The flag makes a second call, such as the
  // destructor's, return at once.
  if (shutDown_ || !SORT) return;
  shutDown_ = true;
  for (long n = 1; n <= SORT->Records(); ++n) {
    auto* o = static_cast<BrowseSortOrder*>(SORT->At(n));
    // The thumb is shut down but not deleted, since the order holds a plain pointer to it; RESETS
    // belongs to the order and is released.
    if (o->THUMB) o->THUMB->Shutdown();
    if (o->RESETS) o->RESETS->Shutdown();
    o->RESETS.reset();
  }
  if (WINDOW) WINDOW->RemoveComponent(WINDOWCOMPONENT);
  ViewCursor::Shutdown();
  SORT.reset();
  if (FIELDS) FIELDS->Shutdown();
  FIELDS.reset();
  if (POPUP) POPUP->Shutdown();
  POPUP.reset();
  if (QUERY) QUERY->Shutdown();
  // An editor supplied from outside leaves FREEEIP at 0 and is not freed here. The list frees its
  // own through the function in EDITORFREEING, as it knows the class only by pointer.
  if (FREEEIP) {
    if (EIP && EDITORFREEING.inPlaceEditor) EDITORFREEING.inPlaceEditor(EIP);
    EIP = nullptr;
    FREEEIP = 0;
  }
  if (EDITLIST) {
    for (ColumnEditorEntry& e : *EDITLIST) {
      if (e.FREEUP && e.CONTROL && EDITORFREEING.cellEditor) EDITORFREEING.cellEditor(e.CONTROL);
    }
  }
  EDITLIST.reset();
  // LISTQUEUE and ILC point into the adapter when BEHAVIOR is set, so they are cleared before it
  // is destroyed.
  if (BEHAVIOR) {
    LISTQUEUE = nullptr;
    ILC = nullptr;
    BEHAVIOR.reset();
  }
}

// ---------------------------------------------------------------------------
// Sort orders and columns

uint8_t BrowseList::DefineSortOrder(BrowseThumb* thumb, int key) {
  long count = DeclareSortOrder(key);
  // This relies on DeclareSortOrder leaving the new order active; the thumb and the watched fields
  // are stored in whichever order is active here.
  BrowseSortOrder* o = ActiveSort();
  o->THUMB = thumb;
  o->RESETS = std::make_unique<FieldPairList>();
  o->RESETS->Setup();
  return static_cast<uint8_t>(count);
}

void BrowseList::AttachLocator(ListLocator* locator) {
  // The target is the last order in the list, which need not be the active one. Without any order
  // the locator is dropped silently.
  if (SORT && SORT->Records() > 0) static_cast<BrowseSortOrder*>(SORT->At(SORT->Records()))->LOCATOR = locator;
}

// The downcast holds because BrowseSortOrderList::NewEntry creates each entry as a
// BrowseSortOrder.
BrowseSortOrder* BrowseList::ActiveSort() const { return static_cast<BrowseSortOrder*>(ActiveOrder()); }

void BrowseList::BindColumn(uint32_t recordSize, void* recordField, uint32_t queueSize, void* queueField) {
  BindColumn(rt::AnyRef(recordField, Desc(rt::FieldType::String, recordSize)),
             rt::AnyRef(queueField, Desc(rt::FieldType::String, queueSize)));
}

void BrowseList::BindColumn(int32_t* recordField, int32_t* queueField) {
  BindColumn(rt::AnyRef(recordField, Desc(rt::FieldType::Long, 4)),
             rt::AnyRef(queueField, Desc(rt::FieldType::Long, 4)));
}

void BrowseList::BindColumn(const rt::AnyRef& recordValue, const rt::AnyRef& queueValue) {
  if (FIELDS) FIELDS->AppendPair(recordValue, queueValue);
}

void BrowseList::SaveResetFields() {
  // The present values become the baseline that ApplyLimits compares with. If a watched field goes
  // from 5 to 7, the pair differs until this call stores 7, or RestoreResetFields puts 5 back.
  if (BrowseSortOrder* o = ActiveSort(); o && o->RESETS) o->RESETS->SetRightFromLeft();
}

void BrowseList::RestoreResetFields() {
  if (BrowseSortOrder* o = ActiveSort(); o && o->RESETS) o->RESETS->SetLeftFromRight();
}

uint8_t BrowseList::ChangeSortOrder(uint8_t n) {
  bool changed = SelectSortOrder(n);
  if (changed) {
    // ActiveSort is asked after the switch, so the search cleared is that of the order just
    // selected. Selecting the same order again keeps a search in progress.
    if (BrowseSortOrder* o = ActiveSort(); o && o->LOCATOR) o->LOCATOR->ClearSearch();
  }
  return changed ? 1 : 0;
}

uint8_t BrowseList::SelectSort(uint8_t n, uint8_t force) {
  uint8_t answer = ChangeSortOrder(n);
  // In another order the highlighted record stands elsewhere: no earlier
  // scroll tells where the page now is.
  if (answer) ForgetScroll();
  bool limits = ApplyLimits();
  if (limits || answer || force || !LOADED || LOADPENDING) {
    SaveResetFields();
    PushOrder();
    RebuildFilter();
    BrowseSortOrder* o = ActiveSort();
    if ((SELECTING || STARTATCURRENT) && !LOADED) {
      if (!o || !o->MAINKEY) {
        ResetView(1);
      } else {
        ResetView(FreeComponentIndex());
      }
      LoadPage(LoadFromPosition);
    } else if (LISTQUEUE->Count() > 0) {
      // From the highlighted record (the last row when the highlight lies
      // beyond the rows), not from whichever row was read last.
      if (LISTQUEUE->ReadAt(CURRENTCHOICE) != rt::ErrNone) LISTQUEUE->ReadAt(LISTQUEUE->Count());
      VIEW->Reset(Trimmed(LISTQUEUE->GetRowPosition()));
      LoadPage(LoadFromPosition);
    } else {
      LoadPage(LoadAroundFirstRow);
    }
    if (!LOADPENDING) {
      PostSelectionChange();
      RefreshThumbLimits();
      answer = 1;
    }
  }
  CopyRowToRecord();
  return answer;
}

void BrowseList::ReapplySort(uint8_t force) {
  SelectSort(static_cast<uint8_t>(SORT ? SORT->Pointer() : 0), force);
}

bool BrowseList::ApplyLimits() {
  bool changed = false;
  long v = ILC ? ILC->VisibleRows() : 0;
  // A control growing from 10 to 12 rows sets LASTITEMS to 12 and counts as a change. In
  // whole-file mode the bound becomes INT32_MAX, and the control's size alone causes no reload.
  if (v != LASTITEMS && v >= 0) {
    if (FILELOADED) {
      LASTITEMS = INT32_MAX;
    } else {
      LASTITEMS = static_cast<int32_t>(v);
      changed = true;
    }
  }
  // A new page size already forces a reload, so the limits and watched fields are compared only
  // when it stayed the same.
  if (!changed) {
    BrowseSortOrder* o = ActiveSort();
    changed = ViewCursor::ApplyLimits() || (o && o->RESETS && !o->RESETS->LeftEqualsRight());
  }
  // The flag is set here but not cleared, so a change noticed by NeedsRefresh still leads to a
  // load in the next SelectSort.
  if (changed) LOADPENDING = 1;
  return changed;
}

// ---------------------------------------------------------------------------
// Reading and loading

Severity BrowseList::ReadNext() {
  Severity r = ViewCursor::ReadNext();
  // Putting the saved values back keeps the watched fields from looking changed at the next
  // ApplyLimits.
  if (r == SevNotify) RestoreResetFields();
  // The close is posted, not carried out here, so the caller still receives SevFatal and can stop
  // its loop first.
  if (r == SevFatal) rt::Post(rt::EventCloseWindow, 0, 0, WINDOW ? WINDOW->MYWINDOW : 0);
  return r;
}

Severity BrowseList::ReadPrevious() {
  Severity r = ViewCursor::ReadPrevious();
  if (r == SevNotify) RestoreResetFields();
  if (r == SevFatal) rt::Post(rt::EventCloseWindow, 0, 0, WINDOW ? WINDOW->MYWINDOW : 0);
  return r;
}

long BrowseList::RowCount() {
  long n = LISTQUEUE->Count();
  // Besides counting, this enables the locator's entry only while there are rows, and drops the
  // highlight to 0 when there are none.
  if (BrowseSortOrder* o = ActiveSort(); o && o->LOCATOR) o->LOCATOR->EnableEntry(n != 0);
  if (n == 0) CURRENTCHOICE = 0;
  return LISTQUEUE->Count();
}

bool BrowseList::IsBlank(const std::string& s) const { return s.find_first_not_of(' ') == std::string::npos; }

void BrowseList::FindHighlight(const std::string& h, int32_t r, int32_t& b) {
  if (!IsBlank(h)) {
    // If no row has this position, CURRENTCHOICE stays 0. The scan also changes which row the
    // queue read last.
    CURRENTCHOICE = 0;
    for (long i = 1; i <= LISTQUEUE->Count(); ++i) {
      LISTQUEUE->ReadAt(i);
      if (Trimmed(LISTQUEUE->GetRowPosition()) == h) {
        CURRENTCHOICE = static_cast<int32_t>(i);
        break;
      }
    }
  } else {
    CURRENTCHOICE = 1;
  }
  // With r = 5 and the record found at row 2, b is 3: three rows are missing above. With r = 2 and
  // the record at row 4, b is -2: two rows too many stand above.
  if (RETAINROW) b = r - CURRENTCHOICE;
}

void BrowseList::LoadPage(uint8_t mode) {
  if (!ACTIVEINVISIBLE && !ILC->IsVisible()) {
    LOADPENDING = 1;
    return;
  }
  LOADED = 1;
  LOADPENDING = 0;
  WaitCursor wait;
  std::string h;  // the highlighted row's position, trimmed
  int32_t b = 0, r = 0;
  bool fresh = false;
  if (CURRENTCHOICE == 0) CURRENTCHOICE = 1;
  // The highlight stands on a row of the page: a row number beyond the
  // rows there are (or beyond a page that has become shorter) is the last
  // row, so that the rows kept above it stay what they were.
  if (LASTITEMS > 0 && CURRENTCHOICE > LASTITEMS) CURRENTCHOICE = LASTITEMS;
  if (mode != LoadFromPosition && LISTQUEUE->Count() > 0 && CURRENTCHOICE > LISTQUEUE->Count()) {
    CURRENTCHOICE = static_cast<int32_t>(LISTQUEUE->Count());
  }
  if (mode == LoadFromPosition) {
    if (RETAINROW) b = CURRENTCHOICE - 1;
  } else if (LISTQUEUE->Count() > 0) {
    if (LISTQUEUE->ReadAt(CURRENTCHOICE) != rt::ErrNone) LISTQUEUE->ReadAt(LISTQUEUE->Count());
    h = Trimmed(LISTQUEUE->GetRowPosition());
    LISTQUEUE->ReadAt(1);
    VIEW->Reset(Trimmed(LISTQUEUE->GetRowPosition()));
  } else {
    fresh = true;
    ResetView();
  }
  if (RETAINROW) r = CURRENTCHOICE;
  LISTQUEUE->Clear();

  // Which ends of the view the page is known to reach: a fill that runs
  // short has met one, and one that pushes rows out at the other edge has
  // left that one.  A fresh page starts at the start.
  bool atStart = fresh, atEnd = false;
  auto fill = [&](uint8_t direction) {
    const long room = LASTITEMS - LISTQUEUE->Count();
    const int32_t wanted = ITEMSTOFILL;
    FillRows(direction);
    const bool pushedOut = wanted - ITEMSTOFILL > room;
    const bool metEnd = wanted > 0 && ITEMSTOFILL > 0;
    if (direction == FillDown) {
      if (pushedOut) atStart = false;
      if (metEnd) atEnd = true;
    } else {
      if (pushedOut) atEnd = false;
      if (metEnd) atStart = true;
    }
  };

  ITEMSTOFILL = LASTITEMS - b;
  fill(FillDown);
  const bool endedEarly = ITEMSTOFILL != 0;
  if (IsBlank(h) && LISTQUEUE->Count() > 0) {
    LISTQUEUE->ReadAt(1);
    h = Trimmed(LISTQUEUE->GetRowPosition());
  }
  FindHighlight(h, r, b);
  if (LISTQUEUE->Count() == 0) ResetView();
  ITEMSTOFILL = ALLOWUNFILLED ? 0 : static_cast<int32_t>(LASTITEMS - LISTQUEUE->Count());

  if (!fresh && (ITEMSTOFILL != 0 || b > 0)) {
    ITEMSTOFILL = std::max(ITEMSTOFILL, b);
    fill(FillUp);
    if (IsBlank(h) && LISTQUEUE->Count() > 0) {
      LISTQUEUE->ReadAt(LISTQUEUE->Count());
      h = Trimmed(LISTQUEUE->GetRowPosition());
    }
    FindHighlight(h, r, b);
  }
  if (RETAINROW && (b < 0 || (LISTQUEUE->Count() < LASTITEMS && !endedEarly))) {
    ITEMSTOFILL = std::max(-b, static_cast<int32_t>(LASTITEMS - LISTQUEUE->Count()));
    fill(FillDown);
    FindHighlight(h, r, b);
  }
  while (LISTQUEUE->Count() > LASTITEMS) {
    if (b < 0) {
      LISTQUEUE->ReadAt(1);
      LISTQUEUE->Remove();
      atStart = false;
      ++b;
      --CURRENTCHOICE;
    } else {
      LISTQUEUE->ReadAt(LISTQUEUE->Count());
      LISTQUEUE->Remove();
      atEnd = false;
    }
  }
  if (CURRENTCHOICE == 0) CURRENTCHOICE = 1;
  // The fixed thumb reads the page's place from the last scroll: a page
  // found at an end stands there as a jump would have put it; otherwise
  // a reload stays where the scroll left it (a locate forgot that first).
  if (atEnd && (!atStart || CURRENTCHOICE == LISTQUEUE->Count())) {
    CURRENTEVENT = rt::EventScrollBottom;
  } else if (atStart) {
    CURRENTEVENT = rt::EventScrollTop;
  }
  if (RowCount() > 0) {
    CopyRowToRecord();
  } else if (FileAccess* p = PrimaryFile(); p && p->FILE) {
    p->FILE->Clear();
  }
}

void BrowseList::FillRows(uint8_t direction) {
  const bool down = direction == FillDown;
  if (QUICKSCAN && ITEMSTOFILL > 1 && PRIMARY) PRIMARY->SetFastScan(true, 0);
  bool compare = false;
  std::string edge;
  // Reading resumes beside the outermost row in the chosen direction. On an empty queue it goes on
  // from wherever the caller left the view.
  if (LISTQUEUE->Count() > 0) {
    LISTQUEUE->ReadAt(down ? LISTQUEUE->Count() : 1);
    edge = Trimmed(LISTQUEUE->GetRowPosition());
    VIEW->Reset(edge);
    compare = true;
  }
  while (ITEMSTOFILL > 0) {
    Severity s = down ? ReadNext() : ReadPrevious();
    if (s == SevFatal) return;
    if (s != SevBenign) break;
    if (compare) {
      compare = false;
      // RESET reads the edge record again: it is on the page already.
      if (Trimmed(VIEW->Position()) == edge) continue;
    }
    // The page scrolls by giving up the row at the opposite end. This comes before CopyRecordToRow
    // because ReadAt overwrites the row buffer, and Remove needs the row to have been read last.
    if (LISTQUEUE->Count() >= LASTITEMS) {
      LISTQUEUE->ReadAt(down ? 1 : LISTQUEUE->Count());
      LISTQUEUE->Remove();
    }
    CopyRecordToRow();
    if (down) {
      LISTQUEUE->Append();
    } else {
      LISTQUEUE->InsertAt(1);
    }
    // Only rows added are counted, not the repeated edge record. A value above 0 after the loop
    // tells LoadPage how many rows could not be read.
    --ITEMSTOFILL;
  }
  if (QUICKSCAN && PRIMARY) PRIMARY->SetFastScan(false, 0);
}

// ---------------------------------------------------------------------------
// Rows and records

void BrowseList::CopyRecordToRow() {
  // This fills only the row buffer; the caller then has to append, insert or rewrite it.
  if (FIELDS) FIELDS->SetRightFromLeft();
  LISTQUEUE->SetRowPosition(VIEW->Position());
}

void BrowseList::CopyRowToRecord() {
  if (!FIELDS) return;
  if (LISTQUEUE->Count() > 0) {
    // The read also makes the highlighted row the one that a following Rewrite or Remove would act
    // on.
    LISTQUEUE->ReadAt(CURRENTCHOICE);
    FIELDS->SetLeftFromRight();
  } else {
    // An empty list blanks the bound fields, so that no values of an earlier record remain in
    // them.
    FIELDS->BlankLeft();
  }
}

void BrowseList::RereadCurrentRow() {
  if (LISTQUEUE->Count() == 0) return;
  CURRENTCHOICE = static_cast<int32_t>(ILC->SelectedRow());
  LISTQUEUE->ReadAt(CURRENTCHOICE);
  const std::string pos = Trimmed(LISTQUEUE->GetRowPosition());
  VIEW->Watch();
  int code = VIEW->Reget(pos);
  bool lost = code != rt::ErrNone && rt::ServerLost(rt::FileErrorCodeNow());
  if (code == rt::ErrNotSupported) {
    const std::string saved = VIEW->Position();
    VIEW->Reset(pos);
    VIEW->Watch();
    code = VIEW->Next();
    lost = code != rt::ErrNone && rt::ServerLost(rt::FileErrorCodeNow());
    // A row that has gone lets NEXT read its successor: that is no re-read,
    // and acting on it would act on another record.
    if (code == rt::ErrNone && Trimmed(VIEW->Position()) != pos) code = rt::ErrNoMoreRecords;
    VIEW->Reset(saved);
  }
  if (code != rt::ErrNone) {
    NEEDREFRESH = ReportStaleRow();
    // A database server out of reach says nothing of the row: the action
    // is refused all the same (the report says why), but reading the page
    // again would only meet the loss once more.
    if (lost && NEEDREFRESH) NEEDREFRESH = kPageStands;
  }
}

uint8_t BrowseList::ReportStaleRow() {
  if (FileAccess* p = PrimaryFile()) p->ReportError(kMsgRecordChangedOrDeleted);
  // The result goes straight into NEEDREFRESH; a replacement that returns 0 therefore asks for no
  // reload.
  return 1;
}

void BrowseList::ReloadAfterStaleRow() {
  // The view stands wherever the last read ended; the page must come back
  // where the gone row stood: its successor on its screen row, the rows
  // above it kept.
  if (LISTQUEUE->Count() > 0 && CURRENTCHOICE >= 1 && LISTQUEUE->ReadAt(CURRENTCHOICE) == rt::ErrNone) {
    VIEW->Reset(Trimmed(LISTQUEUE->GetRowPosition()));
    // Row retention is switched on for this one load, as otherwise LoadPage would not fetch the
    // rows above, and the caller's setting is put back afterwards.
    const uint8_t retain = RETAINROW;
    RETAINROW = 1;
    LoadPage(LoadFromPosition);
    RETAINROW = retain;
    return;
  }
  LoadPage(LoadAroundFirstRow);
}

void BrowseList::ResyncFromRecord() {
  ForgetScroll();
  BrowseSortOrder* o = ActiveSort();
  if (!o || !o->MAINKEY) {
    ResetView(1);
  } else {
    ResetView(PrimaryFile()->KeyComponentCount(o->MAINKEY));
  }
  LoadPage(LoadFromPosition);
  RefreshDisplay();
}

void BrowseList::ResyncFromFile() {
  // The file's own position identifies one record even where key values repeat. Unlike
  // ResyncFromRecord, this does not refresh the display.
  if (FileAccess* p = PrimaryFile(); p && p->FILE) VIEW->Reset(p->FILE->Position());
  LoadPage(LoadFromPosition);
}

}  // namespace kit
