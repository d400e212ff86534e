/*
 * Passes events between threads through queues kept in the registry's thread records, all guarded
 * by the registry's one lock. Posting and waking look up the target under that lock, change its
 * record and signal its condition variable; waiting and taking work on the caller's own record. A
 * wake is a flag beside the queue, so repeated wakes merge into one.
 */
#include "runtime/core/event_queue.h"

#include "runtime/core/error_state.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/core/thread_registry.h"

namespace rt {
namespace {

using core_detail::Reg;
using core_detail::Registry;
using core_detail::ThreadRecord;
using core_detail::Touch;

// The caller must hold r.mu. Null means an unknown thread or one no longer accepting events.
std::shared_ptr<ThreadRecord> LiveLocked(Registry& r, int thread) {
  auto it = r.live.find(thread);
  if (it == r.live.end() || !it->second->accepting) return nullptr;
  return it->second;
}

// A pending Wake goes first: whoever asked for it wants the loop to look
// before it digests the next event.
bool TakeLocked(ThreadRecord& rec, Event& out) {
  if (rec.wake) {
    rec.wake = false;
    out = Event{};
    return true;
  }
  if (rec.queue.empty()) return false;
  out = std::move(rec.queue.front());
  rec.queue.pop_front();
  return true;
}

bool HasWork(const ThreadRecord& rec) { return rec.wake || !rec.queue.empty(); }

// timeout < 0 waits for ever.
bool WaitImpl(Event& out, std::chrono::milliseconds timeout) {
  ThreadRecord* rec = core_detail::Current();
  if (!rec) {
    SetError(ErrBadParameter, "only a runtime thread has an event queue");
    return false;
  }
  Registry& r = Reg();
  std::unique_lock lock(r.mu);
  if (!HasWork(*rec)) {
    rec->waiting = true;
    Touch(r);
    if (timeout.count() < 0)
      rec->wakeup.wait(lock, [&] { return HasWork(*rec); });
    else
      rec->wakeup.wait_for(lock, timeout, [&] { return HasWork(*rec); });
    rec->waiting = false;
  }
  // After a timeout there is nothing to take, so this gives false and leaves out untouched.
  bool got = TakeLocked(*rec, out);
  Touch(r);
  lock.unlock();
  // A timeout also clears the error, which tells it apart from a call on a non-runtime thread.
  ClearError();
  return got;
}

}  // namespace

bool PostEvent(int thread, Event event) {
  event.fromThread = Thread();
  Registry& r = Reg();
  {
    std::lock_guard lock(r.mu);
    if (auto rec = LiveLocked(r, thread)) {
      rec->queue.push_back(std::move(event));
      rec->wakeup.notify_one();
      Touch(r);
    } else {
      // Marks the failure, so the error is set after the lock is released.
      thread = 0;
    }
  }
  if (thread == 0) {
    SetError(ErrBadParameter, "POST to a thread that is not running");
    return false;
  }
  ClearError();
  return true;
}

Event WaitEvent() {
  Event e;
  WaitImpl(e, std::chrono::milliseconds(-1));
  return e;
}

bool WaitEventFor(Event& out, std::chrono::milliseconds timeout) {
  // WaitImpl reads a negative timeout as no limit, so -5 becomes 0, a mere poll.
  if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
  // A caller's "for ever" must not overflow the clock.
  if (timeout > std::chrono::hours(24 * 365)) timeout = std::chrono::milliseconds(-1);
  return WaitImpl(out, timeout);
}

bool TryTakeEvent(Event& out) {
  ThreadRecord* rec = core_detail::Current();
  if (!rec) {
    SetError(ErrBadParameter, "only a runtime thread has an event queue");
    return false;
  }
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  bool got = TakeLocked(*rec, out);
  if (got) Touch(r);
  ClearError();
  return got;
}

// Unlike PostEvent, this leaves the caller's error state alone.
bool Wake(int thread) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  auto rec = LiveLocked(r, thread);
  if (!rec) return false;
  rec->wake = true;
  rec->wakeup.notify_one();
  Touch(r);
  return true;
}

// A pending wake is not counted.
int PendingEvents() {
  ThreadRecord* rec = core_detail::Current();
  if (!rec) return 0;
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  return static_cast<int>(rec->queue.size());
}

}  // namespace rt
