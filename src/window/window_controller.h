// WindowController: the one life cycle every window goes through, and the
// dispatcher that hands each event of its window first to the controller's
// own handlers and then to the components that share the window.
//
//   class MyWindow : public kit::WindowController {
//     kit::Severity Setup() override {
//       kit::Severity r = WindowController::Setup();
//       if (r != kit::SevBenign) return r;
//       ... open files, AddComponent, AttachToolbar, AddResponseButton ...
//       OpenWindow(definition);
//       RegisterKeys();
//       return kit::SevBenign;
//     }
//   };
//   MyWindow w;                  // every field zero
//   w.REQUEST = ThreadRequest();
//   uint8_t response = w.Execute();
//
// Handler results steer the event loop: SevBenign lets the runtime do its
// default processing, SevFatal leaves the loop, SevNotify consumes the
// event; any other value counts as SevBenign.
//
// The window stays open until the life cycle is over: leaving the loop does
// not close it, so a procedure's Shutdown can still read the window (to
// save its position).  Once Shutdown has run, Execute closes the window if
// OPENED is still 1 (a subclass that closes it itself sets OPENED to 0).
// A controller whose window it did not open with OpenWindow (an in-place
// edit over a list, a dialog that opens its own) runs its loop on
// MYWINDOW, or on the thread's target window when MYWINDOW is 0.
//
// A controller belongs to the thread that created it and takes no locks.
// The record actions of update windows (PRIMARY set) are in
// window_controller_records.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/severity.h"
#include "runtime/data/any_ref.h"
#include "window/requests.h"
#include "window/window_component.h"

namespace rt {
struct WindowDef;
}

namespace kit {

class ErrorReporter;
class FileAccess;
class RelationLinks;
class ToolbarRouter;
// Optional companions that nothing in this program provides.
class WindowResizer;
class WindowTranslator;
class FormNavigator;

struct ResponseButton {
  int32_t CONTROL = 0;  // the button
  uint8_t ACTION = 0;  // the response the button closes the window with
};

struct ComponentEntry {
  int32_t TYPE = 0;  // always 0
  WINDOWCOMPONENT* WC = nullptr;  // the component
};

// A further file of an update window whose buffer is kept beside the
// primary's.
struct SavedFileEntry {
  FileAccess* FILE = nullptr;  // the file
  uint16_t ID = 0;             // its saved record buffer (SaveRecordBuffer's id)
};

// A window field whose value a key (HISTORYKEY) or the toolbar's history
// control brings back: the value it had when the window last completed.
struct HistoryFieldEntry {
  rt::AnyRef FIELD;     // the window field
  rt::AnyRef COPY;      // where SaveFieldHistory keeps it
  int32_t CONTROL = 0;  // the field's control
};

// What an update window does around its write (INSERTACTION, CHANGEACTION,
// DELETEACTION, CANCELACTION); Setup gives ThenClose, ThenClose, AskFirst
// and AskToSave.  Each field has a type of its own, and none is the
// in-place editor's (RowDeleteAction, browse_list.h), so no value can be
// read with another owner's meaning.
enum class InsertAction : uint8_t {
  NoPrime = 0,    // no new record is primed as the window opens
  ThenClose = 2,  // after the insert, close with RespCompleted
  ThenNext = 3,   // stay open with a fresh record
  ThenAsk = 4,    // ask "Record Added": yes stays open with a fresh record, no closes
};
enum class ChangeAction : uint8_t {
  StayOpen = 0,   // as any value but ThenClose
  ThenClose = 2,  // after the change the window closes
};
enum class DeleteAction : uint8_t {
  OnCompletion = 1,  // the form deletes when completed, without asking (as any value but 2 and 4)
  AskFirst = 2,      // a delete window deletes as it opens, asking first
  AtOpen = 4,        // a delete window deletes as it opens, without asking
};
// Two bits: bit 0 offers to save unsaved changes on closing, bit 1 with it
// asks first; bit 1 alone warns that the changes will be lost.
enum class CancelAction : uint8_t {
  CloseUnasked = 0,     // closing says nothing of unsaved changes
  SaveUnasked = 1,      // closing with unsaved changes saves them
  WarnChangesLost = 2,  // closing with unsaved changes warns that they will be lost
  AskToSave = 3,        // closing with unsaved changes asks "Save Record" first
};
inline bool OffersSave(CancelAction a) { return (static_cast<uint8_t>(a) & 1) != 0; }
inline bool AsksFirst(CancelAction a) { return (static_cast<uint8_t>(a) & 2) != 0; }

class WindowController {
 public:
  WindowController();
  WindowController(const WindowController&) = delete;
  WindowController& operator=(const WindowController&) = delete;
  virtual ~WindowController();

  // Virtual operations in slot order; subclasses add theirs after
  // SaveInsertStayOpen.
  virtual void RunEventLoop();                                   // 0
  virtual Severity Setup();                                      // 1
  virtual Severity Shutdown();                                   // 2: SevNotify if dead or never set up
  virtual void FinishOpen();                                     // 3
  virtual void OpenWindow(const rt::WindowDef& window, int owner = 0);  // 4
  virtual void PrimeNewRecord();                                 // 5
  virtual Severity PrepareUpdate();                              // 6
  virtual void Refresh(uint8_t force);                           // 7
  virtual void RestoreFieldHistory(int32_t control);             // 8
  virtual uint8_t Execute();                                     // 9: the response
  virtual uint8_t CallProcedure(int32_t number, uint8_t request);  // 10
  virtual void RegisterKeys();                                   // 11
  virtual void CloseWithResponse(uint8_t response);              // 12
  virtual Severity HandleAccepted();                             // 13
  virtual Severity HandleCompleted();                            // 14
  virtual Severity HandleCloseRequest();                         // 15
  virtual Severity HandleEvent();                                // 16
  virtual Severity HandleFieldEvent();                           // 17
  virtual Severity HandleNewSelection();                         // 18
  virtual Severity HandleNotification(int32_t code, int32_t thread, int64_t parameter);  // 19
  virtual Severity HandleRejected();                             // 20
  virtual Severity HandleSelected();                             // 21
  virtual Severity HandleWindowEvent();                          // 22
  virtual void UpdateComponents();                               // 23
  virtual void SetButtonDisabled(int32_t control, uint8_t disabled);  // 24
  virtual Severity DoInsert();                                   // 25
  virtual Severity DoChange();                                   // 26
  virtual Severity DoDelete();                                   // 27
  virtual Severity SaveChangeStayOpen();                         // 28
  virtual Severity SaveInsertStayOpen();                         // 29

  // Components are walked in the order they were added.  Adding before
  // Setup (or after Shutdown) is ignored.
  void AddComponent(WINDOWCOMPONENT& component);
  // A browse list lives in a layer above this one, so it hands in its
  // component and its SELECTING flag, which a select window sets.
  void AddBrowse(WINDOWCOMPONENT& browse, uint8_t& selecting);
  void RemoveComponent(WINDOWCOMPONENT& component);
  void AttachToolbar(ToolbarRouter& router);
  void AddResponseButton(int32_t control, uint8_t response);
  void RequestCompletion();
  void DisableCancelButtons();
  void EnableCancelButtons();
  void SaveFieldHistory();
  // Update windows: a field that HISTORYKEY restores (creates HISTORY).
  void AddHistoryField(rt::AnyRef field, rt::AnyRef copy, int32_t control);

  // Fields, in declaration order.  Procedures set the ones they need
  // between construction and Execute (or in their Setup).
  uint8_t AUTOREFRESH = 0;  // 1: after each event, ask components if they need a refresh
  uint8_t AUTOTOOLBAR = 0;  // a tab change makes the toolbar router choose its target again (1 after Setup)
  std::unique_ptr<std::vector<ResponseButton>> BUTTONS;  // buttons that close the window with a response
  std::unique_ptr<std::vector<ComponentEntry>> CL;  // components sharing the window, in the order added
  CancelAction CANCELACTION{};  // what cancelling an update window does (AskToSave after Setup)
  ChangeAction CHANGEACTION{};  // what an update window does after a change (ThenClose after Setup)
  uint8_t DEAD = 0;  // 1 once Shutdown has run: the controller neither runs nor shuts down again
  DeleteAction DELETEACTION{};  // how an update window deletes (AskFirst after Setup)
  uint8_t BATCHPROCESSING = 0;  // 1: an update window stays open for the next record
  ErrorReporter* ERRORS = nullptr;  // the reporter for messages (procedures set AppErrors)
  std::unique_ptr<std::vector<SavedFileEntry>> FILES;  // saved buffers of further files of an update window
  uint8_t FILESOPENED = 0;  // 1: the procedure claimed its files, and its Shutdown releases them
  int32_t FIRSTFIELD = 0;  // the control selected on opening and after a failed action
  uint8_t FORCEDRESET = 0;  // 1: the next Refresh is forced (Refresh clears it)
  std::unique_ptr<std::vector<HistoryFieldEntry>> HISTORY;  // fields HISTORYKEY restores
  int32_t HISTORYKEY = 0;  // the key that restores a history field; 0 none
  uint8_t INITED = 0;  // bit 0: FinishOpen ran; bit 1: the first EventSized came
  InsertAction INSERTACTION{};  // what an update window does after an insert (ThenClose after Setup)
  std::string LASTINSERTEDPOSITION;  // position of the last record inserted; cleared when the loop starts
  int32_t OKCONTROL = 0;  // the control whose acceptance completes the window; 0 none
  int32_t SAVECONTROL = 0;  // the control whose acceptance saves and keeps the window open; 0 none
  uint8_t DISABLECANCELBUTTON = 0;  // 1: cancel buttons off after a stay-open save, till a control is accepted
  uint8_t OPENED = 0;  // 1 once OpenWindow opened the window (then Execute closes it at the end)
  uint8_t ORIGINALREQUEST = 0;  // REQUEST as it was when Setup ran
  uint8_t RECORDSAVED = 0;  // designed state; nothing in this program sets or reads it
  uint8_t BEFORESAVEREQUEST = 0;  // REQUEST before a save control switched it to ReqSave
  RelationLinks* PRIMARY = nullptr;  // relations of the record an update window edits; null: none
  uint8_t REQUEST = 0;  // what the window is asked to do (Request); copied from ThreadRequest before Setup
  uint8_t RESETONGAINFOCUS = 0;  // 1: losing the focus schedules a forced refresh for when it comes back
  WindowResizer* RESIZE = nullptr;  // optional resizer; none in this program
  uint8_t RESPONSE = 0;  // how the window ended (Response); 0 until then
  uint16_t SAVED = 0;  // id of the primary record buffer saved when the update began
  FormNavigator* FORMVCR = nullptr;  // optional form navigation partner; none in this program
  ToolbarRouter* TOOLBAR = nullptr;  // the toolbar router, or null
  WindowTranslator* TRANSLATOR = nullptr;  // optional translator of window texts; none in this program
  int32_t* VCRREQUEST = nullptr;  // the thread's toolbar request
  int MYWINDOW = 0;               // the open window's id; 0 = the target window
  int OWNERWINDOW = 0;             // the window this one was opened for; 0 none

 private:
  // The record actions' helpers (window_controller_records.cpp).
  FileAccess* PrimaryFile() const;
  bool SameAsSaved();
  Severity CloseUpdateWindow();
  void PostCloseWindow();
  void BackToFirstField();  // redisplay and select FIRSTFIELD
  void SelectFirstField();
  void SelectEditedField();  // the entry the user was last in, else FIRSTFIELD
  void RenewSaved(FileAccess& file);
  void RenewSavedFiles();
  void PrimeNextRecord(FileAccess& file);
  int ConfirmError(uint16_t id);
  Severity RaiseError(uint16_t id);

  bool bindingPushed_ = false;
  bool openFailed_ = false;
  int loopWindow_ = 0;  // the window the event loop ran on
  int editedEntry_ = 0; // the entry that last took the focus; 0 none yet
};

}  // namespace kit
