// Runtime threads: START and THREAD.
//
// A runtime thread is an OS thread that the runtime started and knows: it
// has a thread number, an event queue, per-thread instances and the module
// thread handlers around its procedure (see module.h).  Thread numbers count
// up from 1 and are never reused while the process lives, so a number kept
// by a window or a notification never names a different thread later.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace rt {

// The least stack any runtime thread gets.  A requested size is only a
// minimum: callers ask for sizes that fitted another runtime (25000 bytes),
// while our threads nest accept loops (a message dialog inside an in-place
// edit inside a list), keep 1024-byte record positions in locals and call
// into SQLite.  8 MiB matches the main thread's usual limit on Linux, so
// code that works on the main thread works on a runtime thread; the memory
// is only reserved, pages are committed as they are touched.
inline constexpr std::size_t kMinimumStackSize = std::size_t{8} << 20;

// START: runs procedure on a new runtime thread with a stack of at least
// max(stackSize, kMinimumStackSize) bytes.  The thread runs the modules'
// thread-start handlers, then procedure, then ends (module.h gives the
// order).  Returns the new thread's number, or 0 when no thread could be
// created (error state set).  The thread counts as busy for idle detection
// from this call on, and as live until its end is complete.
int Start(std::function<void()> procedure, std::size_t stackSize = 0);

// THREAD: the calling thread's number; 0 on a thread the runtime did not
// start (the process's main thread, a presenter thread).
int Thread();

// True while thread has been started and has not finished ending.
bool ThreadAlive(int thread);

// Number of runtime threads started and not yet ended.
int LiveThreadCount();

// Blocks until no runtime thread is live.  Must not be called from a
// runtime thread (it would wait for itself).  Returns false on time-out.
bool WaitAllThreadsEnded(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

}  // namespace rt
