// BrowseList in its window's event loop: keys it registers, events of the
// list and its buttons, locator positioning, record actions and keeping
// the page, buttons and display in step with the rows.
// Editing in place is in browse_in_place.cpp.
#include <cstdlib>

#include "browse/browse_list.h"
#include "browse/list_alert_slots.h"
#include "browse/list_locator.h"
#include "browse/sql_clauses.h"
#include "data/file_access.h"
#include "popup/popup_menu.h"
#include "runtime/data/expr/evaluator.h"
#include "runtime/data/expr/regex.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"
#include "runtime/storage/view.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"
#include "window/requests.h"
#include "window/toolbar_router.h"
#include "window/window_controller.h"

namespace kit {

namespace {

// Filter text longer than this is cut, not refused, both here and in ResyncAfterAction.
constexpr size_t kMaxFilterText = 2047;

// The property reads as text, and an empty text or "0" both mean the control is enabled.
bool Disabled(int control) {
  std::string d = rt::GetProp(control, rt::PropDisable);
  return !d.empty() && d != "0";
}

// Presses a button of the window when it exists and is enabled.
bool Press(int32_t control) {
  // Control number 0 stands for a button the window does not have. The press is only posted, so
  // HandleEvent acts on it in a later pass of the event loop, after the caller has finished its
  // own work.
  if (!control || Disabled(control)) return false;
  rt::Post(rt::EventAccepted, control);
  return true;
}

}  // namespace

// The SQL(...) clauses of a filter cannot be evaluated locally: each is
// turned into a comparison that always holds.
std::string RewriteSqlClauses(std::string t) {
  // Positions here count from 1, as RegexFind answers them with 0 for no match; the string calls
  // below subtract 1.
  size_t start = 1;
  for (;;) {
    if (start + 4 > t.size()) break;
    rt::RegexMatch m = rt::RegexFind("^SQL *(", t, static_cast<int>(start));
    size_t s = 0;
    if (m.position > 0) {
      s = static_cast<size_t>(m.position);
    } else {
      // Away from the start, SQL counts only after a blank, a bar, a parenthesis or a tilde, so a
      // longer name ending in SQL is left alone. The match begins on that character, hence the + 1
      // to reach the S.
      m = rt::RegexFind("[ |(|~|]SQL *(", t, static_cast<int>(start));
      if (m.position == 0) break;
      s = static_cast<size_t>(m.position) + 1;
    }
    size_t paren = t.find('(', s - 1);
    if (paren == std::string::npos) break;
    // f is the length from the S through the parenthesis. In "A=1 AND SQL(x)" s is 9 and f is 4;
    // the text becomes "A=1 AND  ''=SQL(x)" and the search resumes at 14, the inserted Q, so the
    // same clause is not found again.
    size_t f = paren - (s - 1) + 1;
    t = t.substr(0, s - 1) + " ''=SQL(" + t.substr(paren + 1);
    if (t.size() > kMaxFilterText) t.resize(kMaxFilterText);
    start = s + f + 1;
  }
  return t;
}

// Needs Setup first, for the list control and POPUP, and the control numbers, EDITVIAPOPUP and
// SELECTING already set, because they decide which keys and menu items are added. The order of the
// calls is the order of the menu.
void BrowseList::RegisterKeys() {
  const int list = static_cast<int>(ILC->Control());
  rt::SetProp(list, rt::PropAlert, static_cast<long>(rt::KeyDoubleClick), SlotDoubleClick);
  rt::SetProp(list, rt::PropAlert, static_cast<long>(rt::KeyMouseRight), SlotMouseRight);
  // Whether the list had a vertical scroll bar must be read before the property is cleared below;
  // afterwards HASTHUMB would come out 0 for every list.
  std::string vs = rt::GetProp(list, rt::PropVScroll);
  HASTHUMB = (!vs.empty() && vs != "0") ? 1 : 0;
  rt::SetProp(list, rt::PropVScroll, 0L);
  for (long n = 1; SORT && n <= SORT->Records(); ++n) {
    auto* o = static_cast<BrowseSortOrder*>(SORT->At(n));
    if (o->LOCATOR) o->LOCATOR->RegisterKeys(list);
  }
  if (EDITVIAPOPUP && INSERTCONTROL) {
    rt::SetProp(list, rt::PropAlert, static_cast<long>(rt::KeyInsert), SlotInsert);
    POPUP->AddMimicItem("&Insert", "!&Insert", INSERTCONTROL);
  }
  if (EDITVIAPOPUP && CHANGECONTROL) {
    rt::SetProp(list, rt::PropAlert, static_cast<long>(rt::KeyCtrlEnter), SlotCtrlEnter);
    POPUP->AddMimicItem("&Change", "!&Change", CHANGECONTROL);
  }
  if (EDITVIAPOPUP && DELETECONTROL) {
    rt::SetProp(list, rt::PropAlert, static_cast<long>(rt::KeyDelete), SlotDelete);
    POPUP->AddMimicItem("&Delete", "!&Delete", DELETECONTROL);
  }
  if (EDITVIAPOPUP && VIEWCONTROL) {
    rt::SetProp(list, rt::PropAlert, static_cast<long>(rt::KeyShiftEnter), SlotShiftEnter);
    POPUP->AddMimicItem("&View", "!&View", VIEWCONTROL);
  }
  if (PRINTCONTROL) POPUP->AddMimicItem("&Print", "!&Print", PRINTCONTROL);
  if (QUERYCONTROL) {
    // The separator goes in only when items stand above it, so the menu never opens with a line.
    if (uint16_t count = POPUP->ItemCount(false); count > 0) POPUP->AddItem("-", "Separator2", count, 1);
    POPUP->AddMimicItem("&Query", "!&Query", QUERYCONTROL);
  }
  if (SELECTCONTROL && SELECTING) POPUP->AddMimicItem("&Select", "!&Select", SELECTCONTROL);
  if (TOOLCONTROL) {
    POPUP->AppendText("-");
    std::string name = POPUP->AddMimicItem("&Toolbox", "!&Toolbox", TOOLCONTROL);
    POPUP->ShowOnToolbox(name, false);
  }
}

// Works in three steps: events of the list itself, then an accepted control, then either the
// reload after a stale row or the end of a selection. NEEDREFRESH links the last two:
// RereadCurrentRow sets it when the row can no longer be read.
void BrowseList::HandleEvent() {
  const int list = static_cast<int>(ILC->Control());
  const int event = rt::CurrentEvent();
  const int field = rt::Field();
  if (event == rt::EventDataChanged) {
    // Another station changed the file: the page again around the
    // highlighted record, but never under the user's in-place edit.
    if (LOADED && !inPlaceEdit_) LoadPage(LoadAroundFirstRow);
    return;
  }
  if (field == 0) CURRENTCHOICE = static_cast<int32_t>(ILC->SelectedRow());
  if (field == list && list != 0) {
    switch (event) {
      case rt::EventScrollUp:
      case rt::EventScrollDown:
      case rt::EventPageUp:
      case rt::EventPageDown:
      case rt::EventScrollTop:
      case rt::EventScrollBottom:
        HandleScroll(0);
        break;
      case rt::EventScrollDrag:
        HandleThumbDrag();
        break;
      case rt::EventAlertKey:
        HandleKey();
        break;
      case rt::EventNewSelection:
        HandleNewSelection();
        break;
      case rt::EventLocate:
        RunQuery();
        break;
      default:
        break;
    }
  }
  // Cleared before the buttons are looked at, so that only a stale row met from here on can refuse
  // an action.
  NEEDREFRESH = 0;
  if (int accepted = rt::Accepted(); accepted != 0) {
    uint8_t request = ReqNone;
    if (accepted == DELETECONTROL) request = ReqDelete;
    else if (accepted == CHANGECONTROL) request = ReqChange;
    else if (accepted == INSERTCONTROL) request = ReqInsert;
    else if (accepted == VIEWCONTROL) request = ReqView;
    if (request != ReqNone) {
      // An insert does not act on the highlighted row, so a row another
      // station took away meanwhile is no reason to refuse it.
      if (WINDOW && request != ReqInsert) WINDOW->UpdateComponents();
      if (!NEEDREFRESH) RunRecordAction(request);
    } else if (accepted == SELECTCONTROL) {
      // The response must stand before the window closes: the close branch below tells a choice
      // from a cancel by it alone.
      if (WINDOW) WINDOW->RESPONSE = RespCompleted;
      rt::Post(rt::EventCloseWindow);
    } else if (accepted == PRINTCONTROL) {
      RereadCurrentRow();
      if (!NEEDREFRESH) {
        if (WINDOW) WINDOW->CallProcedure(PRINTPROCEDURE, 5);
        CopyRowToRecord();
      }
    } else if (accepted == QUERYCONTROL) {
      RunQuery();
    } else if (accepted == TOOLCONTROL) {
      if (POPUP) POPUP->OpenToolbox("Browse Actions");
    } else {
      ApplyLocatorEntry();
    }
  }
  if (NEEDREFRESH) {
    // kPageStands means the database server was lost: the action is refused, but the page is not
    // read again.
    if (NEEDREFRESH != kPageStands) ReloadAfterStaleRow();
    NEEDREFRESH = 0;
  } else if (event == rt::EventCloseWindow && SELECTING) {
    FileAccess* p = PrimaryFile();
    // Setup saved the record in BUFFER when the list was opened to select. After a choice the
    // highlighted row must fill the record last: read again from the file for SELECTWHOLERECORD,
    // otherwise just the bound columns from the queue.
    if (WINDOW && WINDOW->RESPONSE == RespCompleted) {
      if (p) p->RestoreRecordBuffer(BUFFER, false);
      if (SELECTWHOLERECORD) {
        RereadCurrentRow();
      } else {
        CopyRowToRecord();
      }
    } else if (p) {
      p->RestoreRecordBuffer(BUFFER, true);
    }
  }
}

// Answers 1 when the key was used and the display refreshed. With rows on the page the editing
// keys come before the locator, and one whose button is missing or disabled answers 0 without
// trying the locator.
uint8_t BrowseList::HandleKey() {
  const int key = rt::KeyCode();
  const int list = static_cast<int>(ILC->Control());
  auto handled = [&]() -> uint8_t {
    RefreshDisplay();
    PostSelectionChange();
    return 1;
  };
  // A locator that moved has the view reset from the record's key fields and the page loaded
  // there. One that did not move still refreshes a list with rows, but answers 0 for an empty one
  // so that Insert gets its turn.
  auto locatorBranch = [&]() -> uint8_t {
    BrowseSortOrder* o = ActiveSort();
    if (!o || !o->LOCATOR) return 0;
    if (o->LOCATOR->HandleKey()) {
      ForgetScroll();
      if (!o->MAINKEY) {
        ResetView(1);
      } else {
        ResetView(FreeComponentIndex());
      }
      LoadPage(LoadFromPosition);
      return handled();
    }
    if (LISTQUEUE->Count() > 0) return handled();
    return 0;
  };
  if (key == rt::KeyMouseRight) {
    // The row under the mouse becomes the highlighted one, so a menu choice acts on it; a click
    // off the rows leaves the highlight alone.
    long row = std::atol(rt::GetProp(list, rt::PropMouseDownRow).c_str());
    if (row > 0) CURRENTCHOICE = static_cast<int32_t>(row);
    PostSelectionChange();
    return 0;
  }
  if (LISTQUEUE->Count() > 0) {
    switch (key) {
      case rt::KeyInsert:
        return Press(INSERTCONTROL) ? handled() : 0;
      case rt::KeyDelete:
        return Press(DELETECONTROL) ? handled() : 0;
      case rt::KeyCtrlEnter:
        if (!Press(CHANGECONTROL)) return 0;
        // The press is still waiting in the event queue, so the record holds the highlighted row
        // by the time it is handled.
        CopyRowToRecord();
        return handled();
      case rt::KeyShiftEnter:
        if (!Press(VIEWCONTROL)) return 0;
        CopyRowToRecord();
        return handled();
      case rt::KeyDoubleClick:
        if (SELECTING) return Press(SELECTCONTROL) ? handled() : 0;
        if (std::atoi(rt::GetProp(list, rt::PropMouseDownZone).c_str()) == rt::ZoneHeader) return 0;
        if (!Press(CHANGECONTROL)) return 0;
        CopyRowToRecord();
        return handled();
      default:
        return locatorBranch();
    }
  }
  // An empty list has nothing to change, delete or view, so only the locator and Insert are tried.
  if (locatorBranch()) return 1;
  if (key == rt::KeyInsert && Press(INSERTCONTROL)) return handled();
  return 0;
}

void BrowseList::ApplyLocatorEntry() {
  BrowseSortOrder* o = ActiveSort();
  // The order of the tests matters: AcceptEntry runs only once the accepted control is known to be
  // the locator's own.
  if (!o || !o->LOCATOR || rt::Accepted() != o->LOCATOR->CONTROL || !o->LOCATOR->AcceptEntry()) return;
  ForgetScroll();
  if (!o->MAINKEY) {
    ResetView(1);
  } else {
    ResetView(FreeComponentIndex());
  }
  rt::Select(static_cast<int>(ILC->Control()));
  LoadPage(LoadFromPosition);
  o->LOCATOR->AfterLocate();
  RefreshDisplay();
  PostSelectionChange();
}

void BrowseList::EnablePopup(uint8_t flag) { USEPOPUP = flag; }

void BrowseList::RunQuery() {
  // A query object asks the user for its filter; this program has none.
  if (!QUERY) return;
}

// Repeats as long as a round leaves a request in the window's VCRREQUEST, so several records can
// be handled in one call. ResyncAfterAction may turn the next round into an insert.
uint8_t BrowseList::RunRecordAction(uint8_t request) {
  uint8_t response = RespNone;
  insertNext_ = false;
  do {
    // An in-place edit resyncs from its own copy of the request.
    if (insertNext_) request = ReqInsert;
    insertNext_ = false;
    // Cleared each round; a request left from the round before would keep the loop running.
    if (WINDOW && WINDOW->VCRREQUEST) *WINDOW->VCRREQUEST = 0;
    if (rt::KeyCode() == rt::KeyMouseRight) rt::SetKeyCode(0);
    if (ASKPROCEDURE != 0) {
      // An insert whose record cannot be prepared ends here, before the procedure is called and
      // with the page untouched.
      if (request == ReqInsert && PrepareRecord(false) != SevBenign) return RespCancelled;
      response = WINDOW ? WINDOW->CallProcedure(ASKPROCEDURE, request) : static_cast<uint8_t>(RespCancelled);
      ResyncAfterAction(request, response);
    } else {
      response = EditInPlace(request);
    }
  } while (WINDOW && WINDOW->VCRREQUEST && *WINDOW->VCRREQUEST != 0);
  return response;
}

// Brings the page in step with the finished action, then looks at what was asked for next. request
// is a reference because a following insert replaces it for the caller's next round.
void BrowseList::ResyncAfterAction(uint8_t& request, uint8_t& response) {
  if (response == RespCompleted) {
    VIEW->Flush();
    std::string text = VIEW->Property(rt::PropViewFilter);
    if (text.size() > kMaxFilterText) text.resize(kMaxFilterText);
    FileAccess* p = PrimaryFile();
    if (p && p->FILE && p->FILE->Decl().Property(rt::PropSqlDriver) == "1") text = RewriteSqlClauses(text);
    bool gone = request == ReqDelete;
    // A changed record may no longer meet the filter: with STATUS=1 and a status changed to 2 the
    // filter evaluates to 0 and the row goes. A filter that cannot be evaluated keeps the row.
    if (request == ReqChange && !text.empty()) {
      rt::EvalResult r = rt::EVALUATE(text);
      gone = r.ok() && r.value.Number().IsZero();
    }
    if (gone) {
      // Removes the row read last, so no other row may be read from the queue before this. The
      // highlight keeps its number and falls on the successor; after removing row 5 of 5, LoadPage
      // moves it to 4.
      LISTQUEUE->Remove();
      LoadPage(LoadAroundFirstRow);
    } else {
      ResyncFromFile();
    }
  } else {
    LoadPage(LoadAroundFirstRow);
  }
  int32_t next = WINDOW && WINDOW->VCRREQUEST ? *WINDOW->VCRREQUEST : 0;
  // Moving on from a finished insert means inserting another. VCRREQUEST stays set, which is what
  // makes RunRecordAction go round again.
  if (next == NavInsert || (next == NavNext && request == ReqInsert)) {
    request = ReqInsert;
    insertNext_ = true;
    if (FileAccess* p = PrimaryFile(); p && p->FILE) {
      p->FILE->GetAt("0");
      p->FILE->Clear();
    }
  } else {
    HandleNavigationRequest(next);
  }
  // VCRREQUEST is read anew because HandleNavigationRequest has run since. With another round to
  // come, the display and the focus wait for the last one.
  if (!(WINDOW && WINDOW->VCRREQUEST && *WINDOW->VCRREQUEST != 0)) {
    RefreshThumbLimits();
    RefreshDisplay();
    PostSelectionChange();
    rt::Select(static_cast<int>(ILC->Control()));
  }
}

void BrowseList::RefreshDisplay() {
  BrowseSortOrder* o = ActiveSort();
  if (o && o->LOCATOR) o->LOCATOR->RefreshDisplay();
  // RowCount does more than count: it enables or disables the locator's entry and sets
  // CURRENTCHOICE to 0 when there are no rows.
  const bool rows = RowCount() > 0;
  // Insert is left out because it needs no row.
  for (int32_t c : {CHANGECONTROL, DELETECONTROL, PRINTCONTROL, VIEWCONTROL}) {
    if (!c) continue;
    if (rows) {
      rt::Enable(c);
    } else {
      rt::Disable(c);
    }
  }
  if (SELECTCONTROL) {
    if (SELECTING) {
      if (rows && WINDOW && WINDOW->REQUEST == ReqSelect) {
        rt::Enable(SELECTCONTROL);
        rt::SetProp(SELECTCONTROL, rt::PropDefault, 1L);
      } else {
        rt::Disable(SELECTCONTROL);
      }
    } else if (HIDESELECT) {
      rt::Disable(SELECTCONTROL);
      rt::Hide(SELECTCONTROL);
    }
  }
  RefreshThumb();
  if (TOOLBAR) TOOLBAR->ShowButtons();
  rt::Display(static_cast<int>(ILC->Control()));
  ILC->SelectRow(CURRENTCHOICE);
}

}  // namespace kit
