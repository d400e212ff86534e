// Inside runtime/core only: the table of live runtime threads, shared by
// the thread, event queue and idle code.  One mutex guards every queue and
// every idle flag; that costs nothing at a desktop program's event rates
// and lets the idle check see all threads in one consistent instant.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "runtime/core/event_queue.h"

namespace rt::core_detail {

struct ThreadRecord {
  int number = 0;
  std::condition_variable wakeup;  // PostEvent and Wake -> WaitEvent
  std::deque<Event> queue;
  bool wake = false;       // a Wake not yet delivered
  bool waiting = false;    // blocked in WaitEvent
  int idleDepth = 0;       // open IdleScopes
  int answersWaiting = 0;  // modal answers given it that it has not taken yet
  bool accepting = true;   // false once the procedure has returned
};

struct Registry {
  std::mutex mu;
  std::condition_variable changed;  // any change that idle or end waits see
  std::map<int, std::shared_ptr<ThreadRecord>> live;
  int nextNumber = 1;
  int outsideBusy = 0;
  std::uint64_t generation = 0;
  std::chrono::steady_clock::time_point changedAt;  // when generation last moved
};

// Never destroyed, so a detached thread finishing late still finds it.
Registry& Reg();

// Call with Reg().mu held after every change.
void Touch(Registry& r);

// The calling thread's record; nullptr outside runtime threads.
ThreadRecord* Current();

// Module handlers for the calling thread (module.cpp).
void RunThreadStartHandlers();
void RunThreadStopHandlers();
// Destroys the calling thread's per-thread instances and runs its end
// hooks, newest first (per_thread.cpp).
void RunThreadEndHooks();

}  // namespace rt::core_detail
