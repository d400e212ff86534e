/*
 * Takes a table of modules through the life of the process. Initialise publishes the table and
 * calls the process-start handlers, RunMain starts the first runtime thread and blocks until none
 * is live, and EndProcess calls the stop handlers and resets the state for another Initialise. One
 * mutex guards that state and is released before handlers run, so a handler may call Initialised
 * without deadlock.
 */
#include "runtime/core/module.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/core/error_state.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/core/thread_registry.h"

namespace rt {
namespace {

using Table = std::vector<Module>;

struct ProcessState {
  std::mutex mu;
  // Threads take a snapshot when they start, so a thread ends with the
  // handlers it started with.
  std::shared_ptr<const Table> table;
  bool initialised = false;
  bool running = false;
};

ProcessState& Process() {
  // Allocated and never deleted, so a thread still running during static destruction finds a valid
  // mutex.
  static ProcessState* p = new ProcessState;
  return *p;
}

thread_local std::shared_ptr<const Table> tls_table;

// A stop handler that throws is reported and skipped: the process is on its
// way out, and the remaining handlers still have files to close.
void RunStop(const Module& m) {
  if (!m.processStop) return;
  try {
    m.processStop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "module %s: process stop failed: %s\n", m.name.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "module %s: process stop failed\n", m.name.c_str());
  }
}

void EndProcess() {
  ProcessState& p = Process();
  std::shared_ptr<const Table> table;
  {
    std::lock_guard lock(p.mu);
    table = p.table;
  }
  if (table)
    for (const Module& m : *table) RunStop(m);
  // The state is reset only after the stop handlers, so an Initialise made while they run is
  // refused.
  std::lock_guard lock(p.mu);
  p.table.reset();
  p.initialised = false;
  p.running = false;
}

}  // namespace

namespace core_detail {

void RunThreadStartHandlers() {
  {
    ProcessState& p = Process();
    std::lock_guard lock(p.mu);
    tls_table = p.table;
  }
  if (!tls_table) return;
  for (const Module& m : *tls_table)
    if (m.threadStart) m.threadStart();
}

void RunThreadStopHandlers() {
  // The local pointer keeps the table alive through the last handler, while tls_table is already
  // empty.
  std::shared_ptr<const Table> table = std::move(tls_table);
  if (!table) return;
  for (const Module& m : *table)
    if (m.threadStop) m.threadStop();
}

}  // namespace core_detail

bool Initialise(std::vector<Module> modules) {
  ProcessState& p = Process();
  auto table = std::make_shared<const Table>(std::move(modules));
  {
    std::lock_guard lock(p.mu);
    if (p.initialised) {
      SetError(ErrBadParameter, "runtime already initialised");
      return false;
    }
    // Claimed before any handler runs, so a concurrent Initialise is refused and a thread started
    // by a processStart handler finds the table.
    p.initialised = true;
    p.table = table;
  }
  for (std::size_t i = 0; i < table->size(); ++i) {
    const Module& m = (*table)[i];
    if (!m.processStart) continue;
    std::string failure;
    try {
      m.processStart();
      continue;
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown failure";
    }
    // The module that failed is not stopped itself: if the one at index 2 throws, only 0 and 1
    // are.
    for (std::size_t j = 0; j < i; ++j) RunStop((*table)[j]);
    {
      std::lock_guard lock(p.mu);
      p.table.reset();
      p.initialised = false;
    }
    SetError(ErrBadParameter, "module " + m.name + ": process start failed: " + failure);
    return false;
  }
  ClearError();
  return true;
}

bool Initialised() {
  ProcessState& p = Process();
  std::lock_guard lock(p.mu);
  return p.initialised;
}

int RunMain(std::function<void()> main, const HostLoop& host) {
  ProcessState& p = Process();
  {
    std::lock_guard lock(p.mu);
    if (!p.initialised || p.running || Thread() != 0 || !main) {
      SetError(ErrBadParameter, !p.initialised ? "runtime not initialised"
                                : p.running     ? "the program is already running"
                                : !main         ? "no main procedure"
                                                : "RunMain called on a runtime thread");
      return 1;
    }
    // Set under the same lock as the test above, so two callers cannot both get through.
    p.running = true;
  }
  if (Start(std::move(main), kMinimumStackSize) == 0) {
    // EndProcess comes before SetError so that a stop handler cannot overwrite the error reported
    // here.
    EndProcess();
    SetError(ErrInsufficientMemory, "the first thread could not be started");
    return 1;
  }
  if (host.run) {
    // host.run occupies the calling thread, so another one has to wait for the end. Capturing host
    // by reference holds because join comes before the return.
    std::thread watcher([&host] {
      WaitAllThreadsEnded();
      if (host.quit) host.quit();
    });
    host.run();
    watcher.join();
  } else {
    WaitAllThreadsEnded();
  }
  EndProcess();
  ClearError();
  return 0;
}

int HaltStatus(int code) {
  if (code == 0) return 0;
  // For example, 256 has low byte 0 and gives 1, while -1 gives 255.
  int low = code & 0xFF;
  return low != 0 ? low : 1;
}

void Halt(int code, std::string_view message) {
  if (!message.empty()) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
  }
  // _Exit need not flush stdio buffers, so it is done here.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(HaltStatus(code));
}

}  // namespace rt
