// BrowseList: sliding the page over the view by row, by page and to the
// ends; the thumb; navigation requests; publishing the highlighted row.
#include <cmath>
#include <cstdlib>

#include "browse/browse_list.h"
#include "browse/browse_thumb.h"
#include "browse/list_locator.h"
#include "popup/popup_menu.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"
#include "window/requests.h"
#include "window/window_controller.h"

namespace kit {

namespace {

class WaitCursor {
 public:
  // The object's lifetime is the busy period, so the cursor goes back on whichever path the
  // function is left.
  WaitCursor() { rt::SetCursor(rt::CursorBusy); }
  ~WaitCursor() { rt::SetCursor(""); }
};

// Direction test for the scroll functions. An event that is not one of these three counts as down,
// so callers pass only scroll events.
bool IsUp(int event) { return event == rt::EventScrollUp || event == rt::EventPageUp || event == rt::EventScrollTop; }

}  // namespace

// Dispatches one scroll event, then publishes the result through FinishScroll. An empty display
// queue returns first, so the step functions can count on at least one row and the locator text
// stays as typed.
void BrowseList::HandleScroll(int event) {
  if (event == 0) event = rt::CurrentEvent();
  if (LISTQUEUE->Count() == 0) return;
  switch (event) {
    case rt::EventScrollUp:
    case rt::EventScrollDown:
      ScrollByRow(event);
      break;
    case rt::EventPageUp:
    case rt::EventPageDown:
      ScrollByPage(event);
      break;
    case rt::EventScrollTop:
    case rt::EventScrollBottom:
      ScrollToEnd(event);
      break;
    default:
      break;
  }
  FinishScroll();
}

// Moves the highlight while it has room on the page and reads the view only on an edge row. With
// 10 rows shown and row 10 highlighted, a step down fills one row and CURRENTCHOICE stays 10, now
// naming the row that slid in. In whole-file mode a step beyond the edge changes nothing, since
// there is nothing left to read.
void BrowseList::ScrollByRow(int event) {
  CURRENTEVENT = event;
  const bool up = IsUp(event);
  if (up && CURRENTCHOICE > 1) {
    --CURRENTCHOICE;
  } else if (!up && CURRENTCHOICE < LISTQUEUE->Count()) {
    ++CURRENTCHOICE;
  } else if (!FILELOADED) {
    // On the edge row: the page slides by the one row read beyond it.
    ITEMSTOFILL = 1;
    FillRows(up ? FillUp : FillDown);
  }
}

void BrowseList::Reselect(long s) {
  if (s == 1) {
    ILC->SelectRow(CURRENTCHOICE + 1);
    ILC->SelectRow(CURRENTCHOICE);
  } else {
    // The middle selection is the row that has to be at the top of the control. For CURRENTCHOICE
    // 50 and s 4 it selects 50, 47 and 50 again: with 47 on the first line, 50 stands on the
    // fourth.
    ILC->SelectRow(CURRENTCHOICE);
    ILC->SelectRow(CURRENTCHOICE - s + 1);
    ILC->SelectRow(CURRENTCHOICE);
  }
}

void BrowseList::ScrollByPage(int event) {
  CURRENTEVENT = event;
  const bool up = IsUp(event);
  long v = ILC->VisibleRows();
  if (!FILELOADED) {
    // The page slides by what could be read; the highlight moves by the rest.
    ITEMSTOFILL = static_cast<int32_t>(v);
    FillRows(up ? FillUp : FillDown);
    // FillRows leaves in ITEMSTOFILL the rows it did not get. With 10 rows wanted and 4 read, v
    // becomes 6, so a highlight on row 3 goes to row 9 on the way down and to row 1 on the way up.
    // After a full fill v is 0 and the highlight keeps its row number.
    v = ITEMSTOFILL;
  }
  if (up) {
    CURRENTCHOICE = static_cast<int32_t>(std::max(1L, CURRENTCHOICE - v));
  } else {
    CURRENTCHOICE = static_cast<int32_t>(std::min(LISTQUEUE->Count(), CURRENTCHOICE + v));
  }
  if (FILELOADED) {
    // The control still has the old selection here, so its screen row must be worked out before
    // Reselect changes it. Selected row 25 with row 21 at the top gives 5.
    long top = std::atol(rt::GetProp(ILC->Control(), rt::PropListTop).c_str());
    Reselect(ILC->SelectedRow() - top + 1);
  }
}

// In whole-file mode only the highlight moves. Otherwise the page is rebuilt: the queue is emptied
// first so that no old rows mix with the new ones, and the view is reset so that the fill starts
// from an end.
void BrowseList::ScrollToEnd(int event) {
  CURRENTEVENT = event;
  const bool top = event == rt::EventScrollTop;
  if (!FILELOADED) {
    LISTQUEUE->Clear();
    ResetView();
    ITEMSTOFILL = static_cast<int32_t>(ILC->VisibleRows());
    FillRows(top ? FillDown : FillUp);  // backward from the reset: from the last record
  }
  CURRENTCHOICE = top ? 1 : static_cast<int32_t>(LISTQUEUE->Count());
}

// Common end of each scroll. The order matters: ClearSearch overwrites the locator's search field
// in the record buffer, so the highlighted row is copied to the record last. An order with a THUMB
// gets no thumb update here.
void BrowseList::FinishScroll() {
  BrowseSortOrder* o = ActiveSort();
  if (o && o->LOCATOR) o->LOCATOR->ClearSearch();
  PostSelectionChange();
  if (!o || !o->THUMB) SetFixedThumb();
  CopyRowToRecord();
}

void BrowseList::PostSelectionChange() {
  // With no highlight before or now there is no change to announce. A right click still goes
  // through, because HandleNewSelection opens the popup, which an empty list may need too.
  if (PREVCHOICE == 0 && CURRENTCHOICE == 0 && rt::KeyCode() != rt::KeyMouseRight) return;
  PREVCHOICE = CURRENTCHOICE;
  ILC->SelectRow(CURRENTCHOICE);
  rt::Post(rt::EventNewSelection, static_cast<int>(ILC->Control()));
}

// Takes over the control's selection and copies the row before anything else, so the popup or the
// window refresh works with the highlighted record. A right click never refreshes the window here,
// even with the popup switched off.
void BrowseList::HandleNewSelection() {
  if (LISTQUEUE->Count() > 0) CURRENTCHOICE = static_cast<int32_t>(ILC->SelectedRow());
  CopyRowToRecord();
  if (rt::KeyCode() == rt::KeyMouseRight) {
    if (USEPOPUP && POPUP) POPUP->Show(0, 0);
  } else if (WINDOW) {
    WINDOW->Refresh(0);
  }
}

void BrowseList::HandleNavigationRequest(int32_t request) {
  int event = 0;
  switch (request) {
    case NavLast: event = rt::EventScrollBottom; break;
    case NavFirst: event = rt::EventScrollTop; break;
    case NavPageDown: event = rt::EventPageDown; break;
    case NavPageUp: event = rt::EventPageUp; break;
    case NavNext: event = rt::EventScrollDown; break;
    case NavPrevious: event = rt::EventScrollUp; break;
    default: return;
  }
  // Called directly instead of posted, so the page and record have already moved when the window
  // refreshes below. Requests other than the six return above without a refresh.
  HandleScroll(event);
  if (WINDOW) {
    WINDOW->Refresh(0);
    WINDOW->UpdateComponents();
  }
}

void BrowseList::SetFixedThumb() {
  long value = 50;
  const long count = LISTQUEUE->Count();
  const long visible = ILC->VisibleRows();
  if (FILELOADED && count > visible) {
    // Whole-file positions run from 0 to count - visible, not to 100. With 200 rows, 20 visible
    // and row 100 highlighted, the value is 100 * 180 / 200 = 90; HandleThumbDrag does the
    // reverse.
    value = CURRENTCHOICE <= 1 ? 0 : std::lround(static_cast<double>(CURRENTCHOICE) * (count - visible) / count);
  } else if ((CURRENTEVENT == rt::EventScrollTop && CURRENTCHOICE == 1) ||
             (CURRENTEVENT == rt::EventScrollBottom && CURRENTCHOICE == count)) {
    // A jump to an end fills the page from there: the page is at that end
    // even when the fill found all the rows it wanted, and the thumb too
    // while the highlight is on that end's row.
    value = CURRENTEVENT == rt::EventScrollTop ? 0 : 100;
  } else if (ITEMSTOFILL != 0) {
    // The last fill ran into an end of the view.
    const bool down = CURRENTEVENT == rt::EventScrollDown || CURRENTEVENT == rt::EventPageDown ||
                      CURRENTEVENT == rt::EventScrollBottom;
    // Events other than the three downward ones, including 0 after a locate, are judged by the top
    // row. A highlight away from the edge leaves the thumb at 50.
    if (down) {
      if (CURRENTCHOICE == count) value = 100;
    } else if (CURRENTCHOICE == 1) {
      value = 0;
    }
  }
  rt::SetProp(static_cast<int>(ILC->Control()), rt::PropVScrollPos, value);
}

void BrowseList::RefreshThumb() {
  const int control = static_cast<int>(ILC->Control());
  const long count = LISTQUEUE->Count();
  const long visible = ILC->VisibleRows();
  if (!(HASTHUMB && (count >= visible || ALLOWUNFILLED))) {
    rt::SetProp(control, rt::PropVScroll, 0L);  // every row fits: no scroll bar
    return;
  }
  rt::SetProp(control, rt::PropVScroll, 1L);
  BrowseSortOrder* o = ActiveSort();
  if (!o || !o->THUMB || o->FREEELEMENT.IsNull()) {
    SetFixedThumb();
    return;
  }
  if (LOADED && !LOADPENDING) {
    // Percentage reads the free element, which must first hold the highlighted row's value.
    CopyRowToRecord();
    rt::SetProp(control, rt::PropVScrollPos, static_cast<long>(o->THUMB->Percentage(o->FREEELEMENT)));
    // On a full page 1 and 99 are moved to 0 and 100, so rounding does not leave the thumb just
    // short of an end.
    if (count == visible) {
      long shown = std::atol(rt::GetProp(control, rt::PropVScrollPos).c_str());
      if (shown == 1) rt::SetProp(control, rt::PropVScrollPos, 0L);
      if (shown == 99) rt::SetProp(control, rt::PropVScrollPos, 100L);
    }
  }
}

void BrowseList::RefreshThumbLimits() {
  WaitCursor wait;
  BrowseSortOrder* o = ActiveSort();
  if (o && o->THUMB && o->THUMB->NeedsLimits() && (ALLOWUNFILLED || ILC->VisibleRows() <= LISTQUEUE->Count())) {
    ResetView();
    if (ReadPrevious() == SevBenign) {
      // The last record's value is kept in a variable because the read of the first record
      // replaces the field's content. If either read fails, the thumb's limits stay as they were.
      rt::Value high = o->FREEELEMENT.Get();
      ResetView();
      if (ReadNext() == SevBenign) o->THUMB->SetLimits(o->FREEELEMENT.Get(), high);
    }
  }
  RefreshThumb();
}

void BrowseList::HandleThumbDrag() {
  const int control = static_cast<int>(ILC->Control());
  const double shown = std::atof(rt::GetProp(control, rt::PropVScrollPos).c_str());
  double p = shown;
  const long k = static_cast<long>(p);
  const long count = LISTQUEUE->Count();
  const long visible = ILC->VisibleRows();
  if (p <= 1) {
    rt::Post(rt::EventScrollTop, control);
  } else if (count > visible) {
    // Turns a whole-file position into a percentage: 90 with 200 rows and 20 visible is 90 * 100 /
    // 180 = 50. The unscaled value stays in shown for the row calculation below.
    p = shown * 100 / (count - visible);
  }
  if (p >= 100) {
    rt::Post(rt::EventScrollBottom, control);
    return;
  }
  BrowseSortOrder* o = ActiveSort();
  if (FILELOADED) {
    long top = std::atol(rt::GetProp(control, rt::PropListTop).c_str());
    long s = ILC->SelectedRow() - top + 1;
    if (count > visible) CURRENTCHOICE = static_cast<int32_t>(shown / (count - visible) * count);
    FinishScroll();
    Reselect(s);
    // FinishScroll may have set the thumb from the highlighted row, so it is put back where the
    // user dropped it.
    rt::SetProp(control, rt::PropVScrollPos, k);
  } else if (o && o->THUMB && !o->FREEELEMENT.IsNull()) {
    // The value for the dragged percentage goes into the free element, and the list then
    // repositions from the record buffer.
    o->FREEELEMENT.SetNumber(rt::Decimal::FromInt(o->THUMB->ValueFor(static_cast<int>(p))));
    ResyncFromRecord();
  } else {
    // Without a proportional thumb only the side of the middle counts: 30 pages up, 50 or 70 pages
    // down.
    rt::Post(p < 50 ? rt::EventPageUp : rt::EventPageDown, control);
  }
}

}  // namespace kit
