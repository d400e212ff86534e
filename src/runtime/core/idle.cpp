/*
 * Works out when the runtime's threads have come to rest, from the counts and flags in the shared
 * registry, which are read and changed under its one mutex. The scopes, holds and answer calls
 * alter those counts and then call Touch before unlocking. WaitUntilIdle and IdleSince recognise a
 * quiet stretch by an unchanged generation number, so a count altered without Touch could slip
 * past them.
 */
#include "runtime/core/idle.h"

#include <algorithm>

#include "runtime/core/thread_registry.h"

namespace rt {
namespace {

using core_detail::Reg;
using core_detail::Registry;
using core_detail::ThreadRecord;
using core_detail::Touch;
using Clock = std::chrono::steady_clock;

bool ThreadIdle(const ThreadRecord& rec) {
  if (rec.answersWaiting > 0) return false;  // answered, about to wake
  // An IdleScope outweighs queued events; without one, the thread must be waiting with an empty
  // queue and no pending wake.
  return rec.idleDepth > 0 || (rec.waiting && rec.queue.empty() && !rec.wake);
}

bool IdleLocked(const Registry& r) {
  if (r.outsideBusy > 0) return false;
  // With no live threads this is true.
  return std::all_of(r.live.begin(), r.live.end(),
                     [](const auto& entry) { return ThreadIdle(*entry.second); });
}

}  // namespace

bool WaitUntilIdle(std::chrono::milliseconds timeout, std::chrono::milliseconds settle,
                   std::uint64_t* settledAt) {
  Registry& r = Reg();
  // A caller's "for ever" must not overflow the clock.
  const auto deadline = Clock::now() + std::min<std::chrono::milliseconds>(timeout, std::chrono::hours(24 * 365));
  std::unique_lock lock(r.mu);
  for (;;) {
    if (!r.changed.wait_until(lock, deadline, [&] { return IdleLocked(r); })) return false;
    // Idle now; it counts once nothing at all has happened for settle.
    const auto seen = r.generation;
    // The settle wait is not cut off at the deadline: idle at 90 ms with a timeout of 100 and a
    // settle of 50 still answers true at 140.
    r.changed.wait_for(lock, settle, [&] { return r.generation != seen; });
    if (r.generation == seen) {
      if (settledAt != nullptr) *settledAt = seen;
      return true;
    }
    // Without this check, an idle state broken again and again within settle could keep the loop
    // going past the deadline.
    if (Clock::now() >= deadline) return false;
  }
}

bool IsIdleNow() {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  return IdleLocked(r);
}

bool IsThreadIdleNow(int thread) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  auto it = r.live.find(thread);
  return it == r.live.end() || ThreadIdle(*it->second);
}

bool IsThreadSettled(int thread, std::chrono::milliseconds settle) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  if (thread == 0) {
    if (!IdleLocked(r)) return false;
  } else if (auto it = r.live.find(thread); it != r.live.end() && !ThreadIdle(*it->second)) {
    return false;
  }
  // changedAt belongs to the whole registry, so even a question about one thread is measured from
  // it.
  return Clock::now() - r.changedAt >= settle;
}

std::uint64_t IdleGeneration() {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  return r.generation;
}

bool IdleSince(std::uint64_t mark) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  // Both tests count, since a mark from IdleGeneration may have been taken while something was
  // busy.
  return r.generation == mark && IdleLocked(r);
}

std::string BusyReport() {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  std::string out;
  if (r.outsideBusy > 0) out += "outside: " + std::to_string(r.outsideBusy) + " busy hold(s)\n";
  for (const auto& [number, rec] : r.live) {
    if (ThreadIdle(*rec)) continue;
    out += "thread " + std::to_string(number) + ": ";
    if (!rec->accepting)
      out += "ending\n";
    else if (rec->waiting)
      out += std::to_string(rec->queue.size()) + " event(s) not yet taken\n";
    else
      out += "running\n";
  }
  return out;
}

IdleScope::IdleScope() : active_(core_detail::Current() != nullptr) {
  if (!active_) return;
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  ++core_detail::Current()->idleDepth;
  Touch(r);
}

IdleScope::~IdleScope() {
  if (!active_) return;
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  // Uses the current thread's record, so a scope must end on the thread that began it.
  --core_detail::Current()->idleDepth;
  Touch(r);
}

namespace idle_detail {

struct Waiter {};

Waiter* CurrentWaiter() { return reinterpret_cast<Waiter*>(core_detail::Current()); }

void AnswerArrived(Waiter* waiter) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  ++reinterpret_cast<ThreadRecord*>(waiter)->answersWaiting;
  Touch(r);
}

void AnswerTaken(Waiter* waiter) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  --reinterpret_cast<ThreadRecord*>(waiter)->answersWaiting;
  Touch(r);
}

}  // namespace idle_detail

void HoldBusy() {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  ++r.outsideBusy;
  Touch(r);
}

void ReleaseBusy() {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  // A surplus release leaves the count at 0, so the next hold still counts.
  if (r.outsideBusy > 0) --r.outsideBusy;
  Touch(r);
}

BusyScope::BusyScope() { HoldBusy(); }
BusyScope::~BusyScope() { ReleaseBusy(); }

}  // namespace rt
