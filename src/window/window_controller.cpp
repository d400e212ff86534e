/*
 * Runs a window from set-up to closing and routes its events. Execute calls Setup, then the event
 * loop if Setup returned SevBenign, then Shutdown, and turns the result into a response. In the
 * loop, HandleEvent tries the window-level handler, the handler for the event's kind, the field
 * handler and then the components, stopping at the first result that is not SevBenign. Saving and
 * closing take two steps: an accepted button selects control 0 or posts an event, and a later turn
 * of the loop reaches HandleCompleted or HandleCloseRequest. REQUEST, ORIGINALREQUEST and RESPONSE
 * carry the state between those turns.
 */
#include "window/window_controller.h"

#include <algorithm>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "runtime/data/expr/bindings.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"
#include "window/toolbar_router.h"

namespace kit {

namespace {

// Mouse key codes still pending from the click that opened this window;
// the new window must not take them for its own first key.
constexpr int kStaleMouseKey = 0x02;

// Runtime properties arrive as text: "" and "0" count as off, "1" or any other text as on.
bool Flag(const std::string& property) { return !property.empty() && property != "0"; }

}  // namespace

WindowController::WindowController() = default;
WindowController::~WindowController() = default;

// ---------------------------------------------------------------------------
// Life cycle

uint8_t WindowController::Execute() {
  if (Setup() == SevBenign) RunEventLoop();
  // Runs even when Setup failed, because a subclass may have registered components or saved
  // buffers before its Setup gave up.
  Shutdown();
  // The loop left the window open so that Shutdown could still read it.
  const int window = MYWINDOW != 0 ? MYWINDOW : loopWindow_;
  // OPENED and IsOpen are read only after Shutdown, since an override of it may have closed the
  // window itself.
  if (OPENED != 0 && window != 0 && rt::IsOpen(window)) rt::Close(window);
  // A window that ended without setting RESPONSE reports a cancel, so the caller does not take it
  // for completed.
  return RESPONSE != RespNone ? RESPONSE : static_cast<uint8_t>(RespCancelled);
}

Severity WindowController::Setup() {
  // A controller lives once: set up again it would push a second binding
  // scope that no Shutdown pops.
  if (DEAD != 0 || CL) return SevProgram;
  // REQUEST changes during stay-open saves (insert to save to change); this copy keeps what the
  // caller asked for.
  ORIGINALREQUEST = REQUEST;
  // CL also marks the controller as set up: Setup refuses to run while it exists, and Shutdown and
  // AddComponent do nothing without it.
  CL = std::make_unique<std::vector<ComponentEntry>>();
  BUTTONS = std::make_unique<std::vector<ResponseButton>>();
  rt::PUSHBIND();
  bindingPushed_ = true;
  if (rt::KeyCode() == kStaleMouseKey || rt::KeyCode() == rt::KeyMouseRight) rt::SetKeyCode(0);
  // These defaults overwrite whatever was assigned before Execute, so a procedure that wants other
  // values must set them after calling this base Setup.
  INSERTACTION = InsertAction::ThenClose;
  DELETEACTION = DeleteAction::AskFirst;
  CHANGEACTION = ChangeAction::ThenClose;
  CANCELACTION = CancelAction::AskToSave;
  AUTOTOOLBAR = 1;
  AUTOREFRESH = 1;
  return SevBenign;
}

Severity WindowController::Shutdown() {
  if (DEAD != 0 || !CL) return SevNotify;
  // Each component leaves the list before it is shut down, so a component
  // that looks at the controller from its Shutdown no longer finds itself.
  while (CL && !CL->empty()) {
    WINDOWCOMPONENT* component = CL->front().WC;
    CL->erase(CL->begin());
    if (component) component->Shutdown();
  }
  CL.reset();
  BUTTONS.reset();
  HISTORY.reset();
  if (FILES) {
    // Gives back the record copies the update took, so they do not stay behind in file objects
    // that may outlive this window.
    for (SavedFileEntry& e : *FILES) {
      if (e.FILE) e.FILE->RestoreRecordBuffer(e.ID, false);
    }
  }
  if (FileAccess* file = PrimaryFile()) file->RestoreRecordBuffer(SAVED, false);
  if (TOOLBAR) TOOLBAR->Shutdown();
  DEAD = 1;
  // Pops only the scope this controller pushed, which keeps PUSHBIND and POPBIND paired.
  if (bindingPushed_) {
    rt::POPBIND();
    bindingPushed_ = false;
  }
  return SevBenign;
}

void WindowController::OpenWindow(const rt::WindowDef& window, int owner) {
  // A given owner replaces OWNERWINDOW; with 0 the value set earlier is used.
  if (owner != 0) OWNERWINDOW = owner;
  int id = rt::Open(window, OWNERWINDOW);
  if (id == 0) {
    // The runtime's error state says why; the loop must not run on
    // whatever other window happens to be the target.
    openFailed_ = true;
    return;
  }
  openFailed_ = false;
  MYWINDOW = id;
  OPENED = 1;
}

void WindowController::RunEventLoop() {
  if (DEAD != 0 || openFailed_) return;
  LASTINSERTEDPOSITION.clear();
  rt::AcceptLoop loop(MYWINDOW);
  // With MYWINDOW 0 the loop picks the target window; Execute needs its id later, when another
  // window may be the target.
  loopWindow_ = loop.Window();
  while (loop.Next()) {
    Severity r = HandleEvent();
    if (r == SevNotify) {
      // The event is used up here, so a close request answered with SevNotify leaves the window
      // open and the loop running.
      loop.Done(1);
      continue;
    }
    int event = rt::CurrentEvent();
    // A close event gets this far only if no handler consumed it, so the window may really go. The
    // field test leaves out close events that belong to a control.
    bool closing = r == SevFatal ||
                   ((event == rt::EventCloseWindow || event == rt::EventCloseDown) && rt::Field() == 0);
    if (closing && OPENED != 0) {
      // The runtime would close the window now; Execute closes it after
      // Shutdown instead.
      loop.Done(1);
      return;
    }
    // Reached for a closing window only when OPENED is 0; the runtime then does the closing, and
    // SevFatal is passed on as -1 to end the loop.
    loop.Done(r == SevFatal ? -1 : 0);
  }
}

void WindowController::FinishOpen() {
  Refresh(0);
  // Bit 0 keeps the opening work to one run, whichever of EventOpenWindow and EventGainFocus comes
  // first. INITED goes 0, 1, then 3 once the first EventSized has set bit 1.
  INITED |= 1;
}

void WindowController::PrimeNewRecord() {}

uint8_t WindowController::CallProcedure(int32_t, uint8_t) { return RespCancelled; }

// ---------------------------------------------------------------------------
// Components, buttons, toolbar

void WindowController::AddComponent(WINDOWCOMPONENT& component) {
  if (!CL) return;
  CL->push_back(ComponentEntry{0, &component});
}

void WindowController::AddBrowse(WINDOWCOMPONENT& browse, uint8_t& selecting) {
  AddComponent(browse);
  // REQUEST must already be set when the browse is added; a later change does not reach the flag.
  if (REQUEST == ReqSelect) selecting = 1;
}

void WindowController::RemoveComponent(WINDOWCOMPONENT& component) {
  if (!CL) return;
  // Compares addresses and drops every matching entry, so a component added twice is gone after
  // one call.
  std::erase_if(*CL, [&](const ComponentEntry& e) { return e.WC == &component; });
}

void WindowController::AttachToolbar(ToolbarRouter& router) {
  TOOLBAR = &router;
  router.Setup();
}

void WindowController::AddResponseButton(int32_t control, uint8_t response) {
  if (BUTTONS) BUTTONS->push_back(ResponseButton{control, response});
}

void WindowController::SetButtonDisabled(int32_t control, uint8_t disabled) {
  if (control == 0) return;
  if (disabled) {
    rt::Disable(control);
  } else {
    rt::Enable(control);
  }
}

void WindowController::DisableCancelButtons() {
  if (DISABLECANCELBUTTON == 0 || !BUTTONS) return;
  for (const ResponseButton& b : *BUTTONS) {
    if (b.ACTION == RespCancelled) SetButtonDisabled(b.CONTROL, 1);
  }
}

void WindowController::EnableCancelButtons() {
  if (DISABLECANCELBUTTON == 0 || !BUTTONS) return;
  for (const ResponseButton& b : *BUTTONS) {
    if (b.ACTION == RespCancelled) SetButtonDisabled(b.CONTROL, 0);
  }
}

void WindowController::RegisterKeys() {
  // Here and in the other walks CL and its size are read again on each pass, so a component that
  // adds another to the list does not upset the loop.
  for (size_t i = 0; CL && i < CL->size(); ++i) (*CL)[i].WC->RegisterKeys();
  if (HISTORY) {
    // Covers only the history fields added so far, so AddHistoryField calls belong before
    // RegisterKeys.
    for (const HistoryFieldEntry& h : *HISTORY) rt::SetProp(h.CONTROL, rt::PropAlert, HISTORYKEY, 255);
  }
}

void WindowController::UpdateComponents() {
  for (size_t i = 0; CL && i < CL->size(); ++i) (*CL)[i].WC->UpdateRecord();
}

void WindowController::Refresh(uint8_t force) {
  // While the runtime accepts every control in turn, redisplaying would
  // overwrite what it is checking.
  if (Flag(rt::GetProp(0, rt::PropAcceptAll))) return;
  // A scheduled force is taken only after the accept-all test, so a skipped refresh leaves it
  // pending. With force 0 and FORCEDRESET 1 the components get 1, and the next refresh gets 0
  // again.
  force = static_cast<uint8_t>(force + FORCEDRESET);
  FORCEDRESET = 0;
  for (size_t i = 0; CL && i < CL->size(); ++i) (*CL)[i].WC->Refresh(force);
  // A second pass, because refreshing one component may change data that an earlier one shows.
  for (size_t i = 0; CL && i < CL->size(); ++i) (*CL)[i].WC->RefreshDisplay();
  rt::Display();
}

// ---------------------------------------------------------------------------
// Dispatch

Severity WindowController::HandleEvent() {
  const int event = rt::CurrentEvent();
  const int control = rt::Field();
  Severity r = SevBenign;
  if (control == 0) {
    r = HandleWindowEvent();
    // Any result but SevBenign ends the dispatch, so components do not see a close request that
    // was turned down.
    if (r != SevBenign) return r;
  }
  switch (event) {
    case rt::EventAccepted: r = HandleAccepted(); break;
    case rt::EventRejected: r = HandleRejected(); break;
    case rt::EventSelected:
      // GetProp returns text, so the equate is compared as text. Only entries are remembered:
      // moving on to a button keeps the last entry, to which a declined close question returns the
      // user.
      if (control != 0 && rt::GetProp(control, rt::PropType) == std::to_string(rt::CreateEntry)) {
        editedEntry_ = control;
      }
      r = HandleSelected();
      break;
    case rt::EventNewSelection: r = HandleNewSelection(); break;
    case rt::EventAlertKey:
      if (HISTORYKEY != 0 && rt::KeyCode() == HISTORYKEY) RestoreFieldHistory(rt::Focus());
      break;
    case rt::EventSized:
      // A window resizer, if one were attached, reacts to the request.
      rt::Post(rt::EventResizeRequest);
      break;
    default: break;
  }
  if (r != SevBenign) return r;
  if (control != 0) {
    r = HandleFieldEvent();
    if (r != SevBenign) return r;
  }
  for (size_t i = 0; CL && i < CL->size(); ++i) {
    r = (*CL)[i].WC->HandleEvent();
    if (r != SevBenign) return r;
  }
  if (AUTOREFRESH != 0) {
    for (size_t i = 0; CL && i < CL->size(); ++i) {
      if ((*CL)[i].WC->NeedsRefresh()) {
        // One request is enough, since Refresh goes through all components.
        Refresh(0);
        break;
      }
    }
  }
  return SevBenign;
}

Severity WindowController::HandleWindowEvent() {
  switch (rt::CurrentEvent()) {
    case rt::EventOpenWindow:
      if (!(INITED & 1)) FinishOpen();
      SelectFirstField();
      return SevBenign;
    case rt::EventNotify: {
      int code = 0;
      int thread = 0;
      int64_t parameter = 0;
      if (rt::Notification(&code, &thread, &parameter)) return HandleNotification(code, thread, parameter);
      return SevBenign;
    }
    case rt::EventLoseFocus:
      // The force waits in FORCEDRESET until the focus returns, when Refresh(0) picks it up.
      if (RESETONGAINFOCUS != 0) FORCEDRESET = 1;
      return SevBenign;
    case rt::EventGainFocus:
      if (INITED & 1) {
        Refresh(0);
      } else {
        FinishOpen();
      }
      return SevBenign;
    case rt::EventSized:
      // The first one comes with the opening; only later ones are the
      // user's and change what fits.
      if (!(INITED & 2)) {
        INITED |= 2;
      } else {
        Refresh(0);
      }
      return SevBenign;
    case rt::EventCompleted: return HandleCompleted();
    case rt::EventCloseWindow:
    case rt::EventCloseDown: return HandleCloseRequest();
    default: return SevBenign;
  }
}

Severity WindowController::HandleFieldEvent() { return SevBenign; }
Severity WindowController::HandleSelected() { return SevBenign; }
Severity WindowController::HandleNotification(int32_t, int32_t, int64_t) { return SevBenign; }

Severity WindowController::HandleAccepted() {
  const int32_t accepted = rt::Accepted();
  if (TOOLBAR) {
    TOOLBAR->HandleToolbarEvent(VCRREQUEST, *this);
    // The accepted control is the toolbar's button, so the field to restore is the one that has
    // the focus.
    if (accepted == ToolbarHistoryControl) RestoreFieldHistory(rt::Focus());
  }
  if (BUTTONS) {
    for (const ResponseButton& b : *BUTTONS) {
      if (b.CONTROL == accepted) {
        CloseWithResponse(b.ACTION);
        // Consumes the acceptance; the window itself closes on the event just posted. A control
        // that is both a response button and OKCONTROL acts only as the button.
        return SevNotify;
      }
    }
  }
  if (OKCONTROL != 0 && OKCONTROL == accepted) RequestCompletion();
  if (SAVECONTROL != 0 && SAVECONTROL == accepted) {
    if (REQUEST == ReqView) return SevNotify;
    // Tells SaveInsertStayOpen whether the record exists yet. On an insert form the first save
    // finds ReqInsert here and adds the record, leaving REQUEST at ReqChange; the second finds
    // ReqChange and updates it.
    BEFORESAVEREQUEST = REQUEST;
    REQUEST = ReqSave;
    RequestCompletion();
  }
  EnableCancelButtons();
  return SevBenign;
}

Severity WindowController::HandleRejected() {
  const int control = rt::Field();
  rt::Beep(150, 16);
  if (control != 0) {  // Select(0) would start an accept-all pass
    rt::Display(control);
    rt::Select(control);
  }
  return SevBenign;
}

Severity WindowController::HandleNewSelection() {
  if (rt::GetProp(rt::Field(), rt::PropType) == std::to_string(rt::CreateSheet)) {
    Refresh(0);
    if (AUTOTOOLBAR != 0 && TOOLBAR) TOOLBAR->SelectTarget(0);
  }
  return SevBenign;
}

Severity WindowController::HandleCompleted() {
  // Must come before the write: an insert that stays open primes a fresh record, and copying
  // afterwards would keep that record's values instead of the user's.
  SaveFieldHistory();
  switch (REQUEST) {
    case ReqInsert: return DoInsert();
    case ReqChange: return DoChange();
    case ReqDelete: return DoDelete();
    case ReqSave:
      // REQUEST now says only "save", so the original request decides which kind of save it is.
      if (ORIGINALREQUEST == ReqInsert) return SaveInsertStayOpen();
      if (ORIGINALREQUEST == ReqChange) return SaveChangeStayOpen();
      return SevBenign;
    default: return SevBenign;  // a view saves nothing; no request, nothing to do
  }
}

Severity WindowController::HandleCloseRequest() {
  // A completed window has nothing left to ask about, and one without PRIMARY has no record.
  // Otherwise CloseUpdateWindow may return SevNotify and keep the window open.
  if (RESPONSE == RespCompleted || PRIMARY == nullptr) return SevBenign;
  return CloseUpdateWindow();
}

void WindowController::CloseWithResponse(uint8_t response) {
  // Set before the close event is handled, so that HandleCloseRequest sees RespCompleted and skips
  // the question about unsaved changes.
  RESPONSE = response;
  rt::Post(rt::EventCloseWindow, 0, 0, MYWINDOW);
  // A cancelled window must not leave navigation for the list behind it.
  if (response == RespCancelled && TOOLBAR && VCRREQUEST) *VCRREQUEST = 0;
}

void WindowController::RequestCompletion() {
  // Uses the original request because a save control has already switched REQUEST to ReqSave.
  switch (ORIGINALREQUEST) {
    case ReqInsert:
    case ReqChange:
      rt::Select(0);  // validates every control, then EventCompleted
      break;
    case ReqView:
      if (BATCHPROCESSING == 0) rt::Post(rt::EventCompleted, 0, 0, MYWINDOW);
      rt::Select(0);
      break;
    default:
      // Deletes and windows without a request complete directly, with no validation of their
      // controls, unless BATCHPROCESSING is set.
      if (BATCHPROCESSING == 0) {
        rt::Post(rt::EventCompleted, 0, 0, MYWINDOW);
      } else {
        rt::Select(0);
      }
      break;
  }
}

// ---------------------------------------------------------------------------
// Field history

void WindowController::AddHistoryField(rt::AnyRef field, rt::AnyRef copy, int32_t control) {
  if (!HISTORY) HISTORY = std::make_unique<std::vector<HistoryFieldEntry>>();
  HISTORY->push_back(HistoryFieldEntry{field, copy, control});
}

void WindowController::SaveFieldHistory() {
  if (!HISTORY) return;
  const std::byte* last = nullptr;
  for (HistoryFieldEntry& h : *HISTORY) {
    if (h.FIELD.IsNull() || h.COPY.IsNull()) continue;
    // Neighbouring entries for the same field are copied once: for A, A, B the second A is
    // skipped. Its COPY is not written, so such entries need to share one.
    if (h.FIELD.Data() == last) continue;
    h.COPY.Assign(h.FIELD);
    last = h.FIELD.Data();
  }
}

void WindowController::RestoreFieldHistory(int32_t control) {
  if (!HISTORY) return;
  for (HistoryFieldEntry& h : *HISTORY) {
    if (h.CONTROL != control) continue;
    if (!h.FIELD.IsNull() && !h.COPY.IsNull()) {
      h.FIELD.Assign(h.COPY);
      rt::Display(control);
    }
    // The first entry for a control decides, even if its references are null; later ones for the
    // same control are not tried.
    return;
  }
}

}  // namespace kit
