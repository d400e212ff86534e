// Idle detection: has the program settled?
//
// The program is idle when every live runtime thread either waits on its
// empty queue (event_queue.h) or is inside an IdleScope, no thread is being
// started, and nobody holds a BusyScope.  Posting an event to a waiting
// thread ends idleness at once, before that thread has even woken, so a
// caller that posts and then waits for idle never sees the old idle state.
// A scripted user waits for idle before every step, which makes runs
// deterministic.  With no runtime thread live the program counts as idle;
// RunMain's host loop starts only once thread 1 exists, so a scripted user
// started from there never mistakes "not started yet" for idle.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace rt {

// Waits until the program is idle and stays so, untouched, for settle.
// Returns false when that has not happened within timeout.  Any thread may
// call it; a runtime thread that calls it counts as busy and so never sees
// idleness.
// settledAt, when given, receives the mark (IdleGeneration) at which it
// settled.
bool WaitUntilIdle(std::chrono::milliseconds timeout,
                   std::chrono::milliseconds settle = std::chrono::milliseconds(10),
                   std::uint64_t* settledAt = nullptr);

// True when the program is idle at this instant.
bool IsIdleNow();

// True when runtime thread `thread` waits on its empty queue or inside an
// IdleScope at this instant, or is not live: it has done what it was given.
bool IsThreadIdleNow(int thread);
// The same, and nothing idleness depends on has changed for settle: the
// thread has done what it was given and is not between two steps of it.
// thread 0: the whole program (IsIdleNow, and settled).
bool IsThreadSettled(int thread, std::chrono::milliseconds settle);

// A mark that moves whenever anything idleness depends on changes: an event
// posted or taken, a thread started, waiting or ended, a scope entered or
// left.  IdleSince(mark) is true when the program is idle now and nothing
// has happened since the mark was taken (checked in one instant), so a
// caller that saw it settle need not wait for it to settle again.
std::uint64_t IdleGeneration();
bool IdleSince(std::uint64_t mark);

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

namespace idle_detail {
// The calling runtime thread as a waiter for a modal answer (null on any
// other thread), and its answer given and taken: in between the thread is
// busy, though it has not woken yet.
struct Waiter;
Waiter* CurrentWaiter();
void AnswerArrived(Waiter* waiter);
void AnswerTaken(Waiter* waiter);
}  // namespace idle_detail

// A one-shot answer to a modal request, such as the button chosen in a
// message box.  The runtime thread waiting in Get counts as idle; Set ends
// that idleness the moment the answer exists, before the waiter has woken,
// so an idle wait right after answering never sees the old modal state,
// and the waiting thread itself counts as busy from then on (a thread slow
// to wake on a busy machine must not look as if it had done its work).
// A plain IdleScope around a future cannot promise that.
template <class T>
class ModalAnswer {
 public:
  ModalAnswer() = default;
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;
  ~ModalAnswer() {
    if (marked_) idle_detail::AnswerTaken(waiter_);
    if (held_) ReleaseBusy();
  }

  // Any thread.  Only the first answer counts; later ones are ignored.
  void Set(T value) {
    std::lock_guard lock(mu_);
    if (answered_) return;
    answered_ = true;
    HoldBusy();
    held_ = true;
    if (waiter_ != nullptr) {
      idle_detail::AnswerArrived(waiter_);
      marked_ = true;
    }
    value_ = std::move(value);
    ready_.notify_all();
  }

  // The waiting thread: blocks, idle, until the answer is set.
  T Get() {
    std::unique_lock lock(mu_);
    {
      IdleScope idle;
      if (!value_.has_value()) waiter_ = idle_detail::CurrentWaiter();
      ready_.wait(lock, [this] { return value_.has_value(); });
    }
    return TakeLocked();
  }

  // As Get, but false after timeout without an answer.
  bool GetFor(T& out, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    {
      IdleScope idle;
      if (!value_.has_value()) waiter_ = idle_detail::CurrentWaiter();
      const bool got = ready_.wait_for(lock, timeout, [this] { return value_.has_value(); });
      if (!got) {
        waiter_ = nullptr;
        return false;
      }
    }
    out = TakeLocked();
    return true;
  }

 private:
  T TakeLocked() {
    T v = std::move(*value_);
    value_.reset();
    if (marked_) {
      marked_ = false;
      idle_detail::AnswerTaken(waiter_);
    }
    waiter_ = nullptr;
    if (held_) {
      held_ = false;
      ReleaseBusy();
    }
    return v;
  }

  std::mutex mu_;
  std::condition_variable ready_;
  std::optional<T> value_;
  bool answered_ = false;
  bool held_ = false;
  idle_detail::Waiter* waiter_ = nullptr;  // the thread waiting in Get
  bool marked_ = false;                    // AnswerArrived told for waiter_
};

}  // namespace rt
