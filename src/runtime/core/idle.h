// Idle detection: has the program settled?
//
// The program is idle when every live runtime thread either waits on its
// empty queue (event_queue.h) or is inside an IdleScope, no thread is being
// started, and nobody holds a BusyScope.  Posting an event to a waiting
// thread ends idleness at once, before that thread has even woken, so a
// caller that posts and then waits for idle never sees the old idle state.
// A scripted user waits for idle before every step, which makes runs
// deterministic.
#pragma once

#include <chrono>
#include <string>

namespace rt {

// Waits until the program is idle and stays so, untouched, for settle.
// Returns false when that has not happened within timeout.  Any thread may
// call it; a runtime thread that calls it counts as busy and so never sees
// idleness.
bool WaitUntilIdle(std::chrono::milliseconds timeout,
                   std::chrono::milliseconds settle = std::chrono::milliseconds(10));

// True when the program is idle at this instant.
bool IsIdleNow();

// For a failed wait: one line per busy party, e.g. "thread 3: running".
std::string BusyReport();

// Marks the calling runtime thread idle while it blocks on something other
// than its queue, such as a message box waiting for the presenter.  Nests;
// does nothing on a thread that is not a runtime thread.
class IdleScope {
 public:
  IdleScope();
  ~IdleScope();
  IdleScope(const IdleScope&) = delete;
  IdleScope& operator=(const IdleScope&) = delete;

 private:
  bool active_;
};

// Keeps the program from counting as idle while some outside party has
// work in hand, such as presenter input not yet posted.  Any thread.
class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// The same, unscoped: every HoldBusy needs one ReleaseBusy.
void HoldBusy();
void ReleaseBusy();

}  // namespace rt
