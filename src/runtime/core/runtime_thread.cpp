/*
 * Starts runtime threads, carries each through its handlers, procedure and clean-up, and answers
 * which are still live. Start enters a record in the shared registry before the OS thread exists;
 * Trampoline and ThreadBody then work on the new thread and take the record out as their last
 * registry step. Changes to the registry happen under its mutex and end in Touch, which wakes
 * waiters such as WaitAllThreadsEnded.
 */
#include "runtime/core/runtime_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "runtime/core/error_state.h"
#include "runtime/core/module.h"
#include "runtime/core/thread_registry.h"

namespace rt {
namespace core_detail {

// Never deleted: threads are detached, so one may still lock the registry while static destructors
// run at process exit.
Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

// Call with r.mu held, after the change, so that a woken waiter finds the new state together with
// its new generation and time.
void Touch(Registry& r) {
  ++r.generation;
  r.changedAt = std::chrono::steady_clock::now();
  r.changed.notify_all();
}

namespace {
thread_local ThreadRecord* tls_record = nullptr;
// Stays set after ThreadBody clears tls_record, so Thread() keeps answering the number while the
// OS thread winds down.
thread_local int tls_number = 0;
}  // namespace

ThreadRecord* Current() { return tls_record; }

namespace {

struct StartContext {
  std::shared_ptr<ThreadRecord> record;
  std::function<void()> procedure;
};

// A procedure or handler that throws has broken the no-throw rule of the
// whole runtime; carrying on would run the rest with half-built state.
template <class F>
void RunGuarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Halt(1, "thread " + std::to_string(tls_number) + ": " + what + " failed: " + e.what());
  } catch (...) {
    Halt(1, "thread " + std::to_string(tls_number) + ": " + what + " failed");
  }
}

void ThreadBody(StartContext& ctx) {
  tls_record = ctx.record.get();
  tls_number = ctx.record->number;
  RunGuarded("thread start", [] { RunThreadStartHandlers(); });
  RunGuarded("procedure", ctx.procedure);
  // Destroys whatever the procedure captured now, while the thread's per-thread instances still
  // exist for those destructors to use.
  ctx.procedure = nullptr;
  Registry& r = Reg();
  {
    // One lock covers all three changes, so no other holder of r.mu finds a closed queue with
    // events left in it.
    std::lock_guard lock(r.mu);
    ctx.record->accepting = false;
    ctx.record->queue.clear();
    ctx.record->wake = false;
    Touch(r);
  }
  RunGuarded("thread end", [] {
    RunThreadEndHooks();
    RunThreadStopHandlers();
    RunThreadEndHooks();
  });
  {
    std::lock_guard lock(r.mu);
    // Comes after hooks and handlers, so WaitAllThreadsEnded cannot return while they run. The
    // context's shared_ptr keeps the record itself alive past the erase.
    r.live.erase(ctx.record->number);
    Touch(r);
  }
  tls_record = nullptr;
}

// Takes ownership of the context; once pthread_create has succeeded, Start must not touch it.
void* Trampoline(void* p) {
  std::unique_ptr<StartContext> ctx(static_cast<StartContext*>(p));
  ThreadBody(*ctx);
  return nullptr;
}

std::size_t StackSizeFor(std::size_t requested) {
  std::size_t size = requested > kMinimumStackSize ? requested : kMinimumStackSize;
  long page = sysconf(_SC_PAGESIZE);
  std::size_t p = page > 0 ? static_cast<std::size_t>(page) : 4096;
  // Rounds up to whole pages, since pthread_attr_setstacksize may refuse other sizes. With
  // 4096-byte pages, 8388609 becomes 8392704.
  return (size + p - 1) / p * p;
}

}  // namespace
}  // namespace core_detail

using namespace core_detail;

int Start(std::function<void()> procedure, std::size_t stackSize) {
  if (!procedure) {
    SetError(ErrBadParameter, "START needs a procedure");
    return 0;
  }
  Registry& r = Reg();
  auto record = std::make_shared<ThreadRecord>();
  {
    std::lock_guard lock(r.mu);
    record->number = r.nextNumber++;
    // Registered before the thread is created, so the caller finds it live as soon as Start
    // returns. A failed creation erases the entry but still uses up the number.
    r.live[record->number] = record;
    Touch(r);
  }
  int number = record->number;
  auto* ctx = new StartContext{record, std::move(procedure)};

  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attr, StackSizeFor(stackSize));
    if (rc == 0) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    if (rc == 0) rc = pthread_create(&id, &attr, &Trampoline, ctx);
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    // Trampoline never ran, so the context still belongs to this call.
    delete ctx;
    {
      std::lock_guard lock(r.mu);
      r.live.erase(number);
      Touch(r);
    }
    SetError(ErrInsufficientMemory, "START could not create a thread");
    return 0;
  }
  ClearError();
  return number;
}

int Thread() { return tls_number; }

bool ThreadAlive(int thread) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  return r.live.count(thread) != 0;
}

int LiveThreadCount() {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  return static_cast<int>(r.live.size());
}

bool WaitAllThreadsEnded(std::chrono::milliseconds timeout) {
  if (Thread() != 0) {
    SetError(ErrBadParameter, "a runtime thread cannot wait for all threads to end");
    return false;
  }
  Registry& r = Reg();
  std::unique_lock lock(r.mu);
  auto done = [&] { return r.live.empty(); };
  bool ok;
  // A wait of a year or more is made unlimited: wait_for adds the timeout to the current time, and
  // the default milliseconds::max() would overflow.
  if (timeout >= std::chrono::hours(24 * 365))
    r.changed.wait(lock, done), ok = true;
  else
    ok = r.changed.wait_for(lock, timeout, done);
  lock.unlock();
  if (ok)
    ClearError();
  else
    SetError(ErrBadParameter, "runtime threads still running");
  return ok;
}

}  // namespace rt
