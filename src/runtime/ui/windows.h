// Open windows and what a program does with them.
//
// A window belongs to the runtime thread that opened it.  Operations without
// a window address the calling thread's target window: the window opened
// last, or the one SetTarget named, or the one whose accept loop is running
// (accept.h).  Control 0 is the window itself; menu items have negative
// numbers.  Properties are text: flags read "1" or blank, numbers as decimal.
//
// Bad input is never fatal: an operation on a control that does not exist
// does nothing, a property of it reads blank, and the error state says
// ErrBadParameter.  Every operation sets the error state (success clears it).
// Property calls may address a window of another thread (for reading the
// controls that a toolbox mimics); the owner's thread is woken so the
// presenter sees the change.
#pragma once

#include <string>
#include <string_view>

#include "runtime/data/any_ref.h"
#include "runtime/ui/list_source.h"
#include "runtime/ui/window_def.h"

namespace rt {

class Queue;

// OPEN: opens a window from its definition, owned by owner (0 none), and
// makes it the thread's target.  Answers the window's id, 0 when the caller
// is not a runtime thread or the definition is unusable (error state set).
// An MDI child opens in the application frame if one is open.  The window's
// first events are EventOpenWindow and EventSized.  A list format or an
// entry picture with a fault opens all the same, with the error state set.
int Open(const WindowDef& def, int owner = 0);

// CLOSE: closes the window (0: the target).  Its accept loops end; the
// target falls back to the thread's previous window.  Closing a window that
// is not open does nothing.  Closing the application frame sends
// EventCloseDown to every window still open in it.
void Close(int window = 0);

bool IsOpen(int window);
int Target();                 // the calling thread's target window, 0 none
void SetTarget(int window);
int FrameWindow();            // the open application frame, 0 none

// DISPLAY / UPDATE: controls show their variables through their pictures /
// variables take the controls' contents.  0: every control.  A list's
// DISPLAY re-reads its rows.
void Display(int control = 0);
void Update(int control = 0);

// SELECT: focus to a control; for a list also its row (0 keeps the row).
// SELECT(0) accepts every entry of the window in turn, each as an
// EventAccepted, and then posts EventCompleted; PropAcceptAll is "1" in the
// meantime.  Selecting a control while that runs stops it (a failed check).
void Select(int control = 0, long row = 0);

// ENABLE, DISABLE, HIDE, UNHIDE: one control, or every control numbered
// first..last in definition order.
void Enable(int first, int last = 0);
void Disable(int first, int last = 0);
void Hide(int first, int last = 0);
void Unhide(int first, int last = 0);

// CREATE: a new control of a type (CreateEntry, CreateButton, ...) on
// parent (0 the window), hidden until UNHIDE or placed over a list cell.
// number 0 lets the runtime choose one above every number in use.  Answers
// the number, 0 when the number is taken or the type unknown.
int Create(int number, int type, int parent = 0);
// DESTROY: removes a control (and the controls on it).
void Destroy(int control);

// SETPOSITION in dialog units; kDefault keeps a value.
void SetPosition(int control, int x, int y, int width = kDefault, int height = kDefault);

// SETCURSOR: the mouse cursor over the thread's windows; "" the normal one,
// CursorBusy the wait cursor.
void SetCursor(std::string_view cursor);

// Properties by number, optionally indexed (a list column, an alert slot).
std::string GetProp(int control, int prop, int index = 0);
void SetProp(int control, int prop, std::string_view value, int index = 0);
void SetProp(int control, int prop, long value, int index = 0);
// The same on a given window, from any thread.
std::string GetPropOf(int window, int control, int prop, int index = 0);
void SetPropOf(int window, int control, int prop, std::string_view value, int index = 0);

// Properties that take an object rather than text.  An entry shows its new
// variable at once; reading PropUse gives the variable's text.
void SetUse(int control, AnyRef variable);          // PropUse
void SetFrom(int control, Queue* rows);             // a list's rows
void SetListSource(int control, ListSource* source);  // PropListSource
void SetListProc(int control, ListProc proc);       // PropListProc

// System properties (PropTarget, PropMenuStyle, ...).
std::string GetSystemProp(int prop);
void SetSystemProp(int prop, std::string_view value);

// BEEP.
void Beep(int frequency = 0, int duration = 0);

// Sends every change of the calling thread's windows to the presenter.  The
// accept loop does it before it waits; call it before blocking elsewhere.
void FlushScreen();

}  // namespace rt
