// The accept loop and the events it yields.
//
//   rt::AcceptLoop loop(window);
//   while (loop.Next()) {
//     int outcome = 0;
//     if (rt::CurrentEvent() == rt::EventAccepted && rt::Accepted() == 22) outcome = -1;
//     loop.Done(outcome);   // -1 leave the loop, 1 consumed, 0 default processing
//   }
//
// One loop serves one window of the calling thread; loops nest (an in-place
// edit runs a second loop over the same window, a dialog a loop over its
// own).  Only the innermost loop takes events: events for the thread's
// other windows wait until a loop of theirs runs again; events posted with
// no window go to whichever loop runs.  While a loop handles an event, that
// event is the thread's current event (EVENT, FIELD, ...); when a nested
// loop ends, the outer loop's current event is back.
//
// Default processing, done by Done(0) (or by the next Next when Done was not
// called): EventCloseWindow and EventCloseDown close the window, which ends
// every loop on it.  The outermost loop of a window closes it when it is
// left by -1.
#pragma once

#include <cstdint>

namespace rt {

class AcceptLoop {
 public:
  // window 0: the thread's target window.
  explicit AcceptLoop(int window = 0);
  ~AcceptLoop();
  AcceptLoop(const AcceptLoop&) = delete;
  AcceptLoop& operator=(const AcceptLoop&) = delete;

  // Waits for the next event of the window; false once the loop has ended
  // (left, or the window closed, or the window was never open).
  bool Next();
  // The outcome of the current event.
  void Done(int outcome);

  int Window() const { return window_; }

 private:
  void Finish(int outcome);

  int window_;
  int depth_;            // nesting level on the thread, 1 outermost
  bool outermost_;       // the window's first loop
  bool ended_ = false;
  bool pending_ = false; // an event was handed out and not yet Done
  struct Saved;
  Saved* saved_;         // the thread's current event before this loop
};

// The current event of the calling thread.
int CurrentEvent();           // EVENT(); 0 outside a loop
int Field();                  // FIELD(): its control, 0 for the window
int Accepted();               // ACCEPTED(): the control, for EventAccepted; else 0
int Focus();                  // FOCUS(): the target window's focused control
long Choice(int control = 0); // CHOICE(): a list's highlighted row, a sheet's
                              // tab; 0 = the current event's control
int KeyCode();                // KEYCODE(): the last key or mouse button
int KeyChar();                // KEYCHAR(): its character, 0 none
void SetKeyCode(int key);     // SETKEYCODE

// POST: event to control (0 the window) of window (0: the target) on
// thread (0: the calling thread).  To another thread, window 0 means that
// thread's running loop.  A post to a thread that has ended is dropped
// (false, error state set).
bool Post(int event, int control = 0, int thread = 0, int window = 0);

// NOTIFY: posts EventNotify carrying code and parameter to thread.
bool Notify(int code, int thread, std::int64_t parameter = 0);
// NOTIFICATION: for the current EventNotify, its code, the sending thread
// and the parameter; false for any other event.
bool Notification(int* code, int* thread, std::int64_t* parameter);

}  // namespace rt
