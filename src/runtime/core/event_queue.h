// Event queues: what POST and NOTIFY put events into, and what an accept
// loop waits on.
//
// Every runtime thread has one queue, first in, first out.  Any thread may
// post to any runtime thread, the addressee included; only the owner takes
// events out.  A thread waiting on its empty queue counts as idle (idle.h);
// one with events not yet taken counts as busy unless it is inside an
// IdleScope.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace rt {

// One event.  The window layer gives the fields their meaning; the queue
// only carries them.
struct Event {
  Event() = default;
  explicit Event(int eventNumber, int controlNumber = 0)
      : event(eventNumber), control(controlNumber) {}

  int event = 0;           // Event... number; 0 is the wake-up of Wake()
  int control = 0;         // FIELD: the control it concerns, 0 for the window
  int window = 0;          // the window it is for; 0 for the thread's current one
  int fromThread = 0;      // THREAD of the poster, filled in by PostEvent; 0 = outside
  int code = 0;            // EventNotify: the notification code
  std::int64_t parameter = 0;  // EventNotify: the notification parameter
  int keyCode = 0;         // KEYCODE that came with the event
  int keyChar = 0;         // KEYCHAR that came with the event
  std::shared_ptr<void> payload;  // raw presenter input, for the window layer
};

// Appends event to thread's queue, with fromThread set to the caller's
// THREAD, and wakes the thread if it waits.  Returns false and
// drops the event when thread is not a live runtime thread (it has ended,
// its procedure has returned, or it never existed); the error state is set.
bool PostEvent(int thread, Event event);

// The next event of the calling runtime thread's queue; blocks while the
// queue is empty.  Returns an event with number 0 after Wake.  On a thread
// that is not a runtime thread, returns event 0 at once with the error
// state set.
Event WaitEvent();

// As WaitEvent, but gives up after timeout: false and out untouched.
bool WaitEventFor(Event& out, std::chrono::milliseconds timeout);

// Takes the next event without waiting; false when there is none.
bool TryTakeEvent(Event& out);

// Makes thread's current or next WaitEvent return event 0, once however often
// it is called before the wait.  For the window layer when something other
// than an event needs the loop's attention.  False for a dead thread.
bool Wake(int thread);

// Events waiting in the calling thread's queue.
int PendingEvents();

}  // namespace rt
