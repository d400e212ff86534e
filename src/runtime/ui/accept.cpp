/*
 * Runs event loops for the windows of the calling thread and answers questions about the event
 * being handled. Next settles the previous event, then takes one from the thread's deferred list,
 * its ready list, a running pass over the entries or the thread's queue, and stores it in
 * Ui().current, where Field, Accepted, Choice and Notification read it. Done or the following Next
 * passes the outcome to Finish, which may close the window. The constructor saves the current
 * event and target and the destructor restores them, so nested loops must end innermost first.
 */
#include "runtime/ui/accept.h"

#include <algorithm>
#include <chrono>

#include "runtime/core/error_state.h"
#include "runtime/core/event_queue.h"
#include "runtime/core/idle_check.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/window_model.h"
#include "runtime/ui/windows.h"

namespace rt {

using ui_detail::ControlModel;
using ui_detail::FindWindow;
using ui_detail::Ui;
using ui_detail::WindowModel;
using ui_detail::WindowPtr;

// The window pointer is kept so that Next can test open, and the destructor can lower the loop
// count, without another lookup by number after the window has closed.
struct AcceptLoop::Saved {
  ui_detail::CurrentEventInfo current;
  int target = 0;
  WindowPtr window;
};

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The next step of a SELECT(0) pass: the next entry accepted, a rejected
// entry that stops the pass, or EventCompleted at its end.
bool NextAcceptAll(WindowModel& w, Event& ev) {
  // The mutex is recursive and stays held through UpdateControl and DisplayControl.
  Lock lock(w.mu);
  if (!w.acceptAll) return false;
  while (w.acceptAllNext < w.controls.size()) {
    // The index advances before the control is examined, so the next call resumes behind it. Two
    // usable entries thus take three calls: two EventAccepted, then EventCompleted.
    ControlModel& c = w.controls[w.acceptAllNext++];
    if (c.type != ControlType::Entry || c.readOnly || !w.Usable(c)) continue;
    // A rejected entry takes the focus and ends the pass, so no EventCompleted follows.
    if (!ui_detail::UpdateControl(w, c)) {
      w.acceptAll = false;
      w.focus = c.number;
      ev = ui_detail::MakeEvent(EventRejected, c.number, w.id);
      return true;
    }
    ui_detail::DisplayControl(w, c);
    ev = ui_detail::MakeEvent(EventAccepted, c.number, w.id);
    return true;
  }
  w.acceptAll = false;
  ev = ui_detail::MakeEvent(EventCompleted, 0, w.id);
  return true;
}

}  // namespace

AcceptLoop::AcceptLoop(int window) : window_(0), depth_(0), outermost_(false), saved_(nullptr) {
  ui_detail::ThreadUi& ts = Ui();
  window_ = window != 0 ? window : ts.target;
  WindowPtr w = FindWindow(window_);
  // A window of another thread is refused like a missing one. saved_ stays null, which makes the
  // destructor return at once.
  if (!w || w->thread != Thread()) {
    SetError(ErrBadParameter, "No window " + std::to_string(window_) + " of this thread to accept on");
    ended_ = true;
    return;
  }
  {
    Lock lock(w->mu);
    // The loop that raises the count from 0 to 1 is the outermost, the one that closes the window
    // on a negative outcome.
    outermost_ = ++w->loops == 1;
  }
  saved_ = new Saved{ts.current, ts.target, w};
  ts.current = {};
  ts.target = window_;
  ts.loops.push_back(ui_detail::LoopFrame{window_});
  depth_ = static_cast<int>(ts.loops.size());
  ClearError();
}

AcceptLoop::~AcceptLoop() {
  if (saved_ == nullptr) return;
  // Leaving the loop body early still gives a pending event its default processing. This must come
  // before current is restored, because Finish reads it.
  if (pending_) Finish(0);
  ui_detail::ThreadUi& ts = Ui();
  if (depth_ >= 1 && depth_ <= static_cast<int>(ts.loops.size())) {
    ts.loops.erase(ts.loops.begin() + (depth_ - 1));
  }
  {
    Lock lock(saved_->window->mu);
    --saved_->window->loops;
  }
  ts.current = saved_->current;
  // If the saved target has closed meanwhile, the target stays as it is.
  if (FindWindow(saved_->target)) ts.target = saved_->target;
  delete saved_;
}

bool AcceptLoop::Next() {
  if (ended_) return false;
  if (pending_) Finish(0);
  // Finish may just have ended the loop by closing the window.
  if (ended_) return false;
  ui_detail::ThreadUi& ts = Ui();
  WindowPtr w = saved_->window;
  for (;;) {
    {
      // Tested on each pass, since a handler or a nested loop may have closed the window.
      Lock lock(w->mu);
      if (!w->open) {
        ended_ = true;
        return false;
      }
    }
    Event ev;
    bool got = false;
    // Events set aside by loops of other windows come first, oldest first; those for further
    // windows stay in the list.
    for (auto it = ts.deferred.begin(); it != ts.deferred.end(); ++it) {
      if (it->window == window_) {
        ev = std::move(*it);
        ts.deferred.erase(it);
        got = true;
        break;
      }
    }
    if (!got && !ts.ready.empty()) {
      ev = std::move(ts.ready.front());
      ts.ready.pop_front();
      got = true;
    }
    if (!got) got = NextAcceptAll(*w, ev);
    if (!got && !TryTakeEvent(ev)) {
      ui_detail::FlushThread();
      int timer = 0;
      {
        Lock lock(w->mu);
        timer = w->timer;
      }
      if (timer > 0) {
        // The timer counts hundredths of a second: 50 waits 500 ms. The time runs from the start
        // of this wait.
        if (!WaitEventFor(ev, std::chrono::milliseconds(timer * 10))) ev = ui_detail::MakeEvent(EventTimer, 0, window_);
      } else if (HasIdleCheck()) {
        while (!WaitEventFor(ev, kIdleCheckInterval)) {
          if (RunIdleCheck()) {
            ev = ui_detail::MakeEvent(EventDataChanged, 0, window_);
            break;
          }
        }
      } else {
        ev = WaitEvent();
      }
    }
    if (ev.event == 0) {
      if (Thread() == 0) {  // not a runtime thread: nothing will ever come
        ended_ = true;
        return false;
      }
      continue;
    }
    // Must precede the comparison below, or an event without a window would be taken for another
    // window's.
    if (ev.window == 0) ev.window = window_;
    if (ev.window != window_) {
      // Another window of this thread gets it when its loop runs again;
      // events of closed windows are dropped.
      WindowPtr other = FindWindow(ev.window);
      if (other && other->thread == Thread()) ts.deferred.push_back(std::move(ev));
      continue;
    }
    if (ev.event == ui_detail::kRawInputEvent) {
      auto in = std::static_pointer_cast<RawInput>(ev.payload);
      std::vector<Event> out;
      if (in) {
        Lock lock(w->mu);
        ui_detail::TranslateInput(*w, *in, out);
      }
      // One raw input can yield no event or several. They go in front in their order: A, B before
      // a waiting C gives A, B, C.
      ts.ready.insert(ts.ready.begin(), out.begin(), out.end());
      continue;
    }
    ts.current = ui_detail::CurrentEventInfo{ev.event, ev.control, ev.window,
                                             ev.code, ev.fromThread, ev.parameter};
    // Events without a key leave the last key in place for KeyCode and KeyChar.
    if (ev.keyCode != 0) {
      ts.keyCode = ev.keyCode;
      ts.keyChar = ev.keyChar;
    }
    ts.target = window_;
    pending_ = true;
    ClearError();
    return true;
  }
}

void AcceptLoop::Done(int outcome) {
  if (pending_) Finish(outcome);
}

void AcceptLoop::Finish(int outcome) {
  // Cleared first, so an event is settled once and a second Done has no effect.
  pending_ = false;
  ui_detail::ThreadUi& ts = Ui();
  if (outcome < 0) {
    ended_ = true;
    if (outermost_) Close(window_);
    return;
  }
  if (outcome > 0) return;
  int ev = ts.current.event;
  if ((ev == EventCloseWindow || ev == EventCloseDown) && ts.current.control == 0 &&
      ts.current.window == window_) {
    Close(window_);
    ended_ = true;
  }
}

int CurrentEvent() { return Ui().current.event; }
int Field() { return Ui().current.control; }
int Accepted() {
  const auto& c = Ui().current;
  return c.event == EventAccepted ? c.control : 0;
}

int Focus() {
  WindowPtr w = FindWindow(Ui().target);
  if (!w) return 0;
  Lock lock(w->mu);
  return w->focus;
}

long Choice(int control) {
  ui_detail::ThreadUi& ts = Ui();
  if (control == 0) control = ts.current.control;
  WindowPtr w = FindWindow(ts.target);
  if (!w) return 0;
  Lock lock(w->mu);
  ControlModel* c = w->Find(control);
  if (c == nullptr) {
    SetError(ErrBadParameter, "No control " + std::to_string(control) + " on the window");
    return 0;
  }
  ClearError();
  // A sheet with no selection reports its first tab, whereas a list reports 0 when the selection
  // lies outside its rows, such as row 7 of 5.
  if (c->type == ControlType::Sheet) return c->selected > 0 ? c->selected : 1;
  if (c->type != ControlType::List) return 0;
  long n = w->RowCount(*c);
  return c->selected >= 1 && c->selected <= n ? c->selected : 0;
}

int KeyCode() { return Ui().keyCode; }
int KeyChar() { return Ui().keyChar; }
void SetKeyCode(int key) {
  Ui().keyCode = key;
  // The old character would not belong to the new key.
  Ui().keyChar = 0;
}

bool Post(int event, int control, int thread, int window) {
  if (thread == 0 && window != 0) {
    WindowPtr w = FindWindow(window);
    if (!w) {
      SetError(ErrBadParameter, "POST to window " + std::to_string(window) + ", which is not open");
      return false;
    }
    thread = w->thread;
  }
  int me = Thread();
  if (thread == 0) thread = me;
  // For another thread window 0 is left as is, and the loop running there fills in its own.
  if (thread == me && window == 0) window = Ui().target;
  return rt::PostEvent(thread, ui_detail::MakeEvent(event, control, window));
}

bool Notify(int code, int thread, std::int64_t parameter) {
  Event e;
  e.event = EventNotify;
  e.code = code;
  e.parameter = parameter;
  return rt::PostEvent(thread == 0 ? Thread() : thread, std::move(e));
}

bool Notification(int* code, int* thread, std::int64_t* parameter) {
  const auto& c = Ui().current;
  // On false the outputs are left untouched; on true each may be null.
  if (c.event != EventNotify) return false;
  if (code) *code = c.code;
  if (thread) *thread = c.fromThread;
  if (parameter) *parameter = c.parameter;
  return true;
}

}  // namespace rt
