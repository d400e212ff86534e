// The module table and the life of the process.
//
// A program hands the runtime a table of modules.  Each module may supply a
// process-start, process-stop, thread-start and thread-stop handler.  The
// runtime calls them in this order:
//
//   Initialise(modules)   every processStart, in table order
//   RunMain(main)         thread 1 starts; for thread 1 and every thread
//                         started later:
//                           every threadStart, in table order
//                           the thread's procedure (main for thread 1)
//                           the thread's per-thread instances are destroyed,
//                           newest first (per_thread.h)
//                           every threadStop, in table order
//                         when the last runtime thread has ended:
//                           every processStop, in table order
//
// Per-thread instances go before the threadStop handlers because they are
// the module's users: an instance that closes the thread's files when it is
// destroyed still needs the registry that the file module's threadStop
// handler disposes.  The stop handlers run in table order, not reversed,
// because the program module comes first and owns the services (the error
// reporter) that the later modules' objects serve; it must let go of them
// before those objects are destroyed.
//
// After RunMain has returned, Initialise may be called again (tests do).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct Module {
  std::string name;
  std::function<void()> processStart;
  std::function<void()> processStop;
  std::function<void()> threadStart;
  std::function<void()> threadStop;
};

// Keeps the table and runs every processStart handler in table order.
// Returns false (error state set) when the runtime is already initialised,
// or when a handler failed by throwing; handlers that already ran are then
// undone by their processStop, in table order.  A program whose runtime
// failed to initialise must end with a non-zero exit status.
bool Initialise(std::vector<Module> modules);

// What the process's main thread does while the runtime threads run, such
// as a presenter's event loop (Qt insists on owning the main thread).  run
// is called on RunMain's calling thread and must keep running until quit
// has been called.  quit is called once, from a thread of the runtime's own
// (not a runtime thread), after the last runtime thread has ended: possibly
// before run has got going, so it must post the request into the loop's
// own queue rather than act at once.  If run returns early, RunMain still
// waits for the runtime threads.
struct HostLoop {
  std::function<void()> run;
  std::function<void()> quit;
};

// Runs main as runtime thread 1 on a thread of its own, while the calling
// thread runs host.run (or just waits when host has no run).  Returns once
// every runtime thread has ended and the processStop handlers have run:
// 0, the exit status of a normal end.  Without a prior Initialise, returns
// 1 with the error state set and runs nothing.
int RunMain(std::function<void()> main, const HostLoop& host = {});

// True between a successful Initialise and the end of RunMain.
bool Initialised();

// HALT: ends the process at once.  message, when not empty, goes to stderr
// on a line of its own.  The exit status is 0 for code 0 and never 0 for any
// other code: code's low byte, or 1 when that byte is 0.  No stop handler
// runs and no destructor either; data files and the settings file are
// written so that an abrupt end loses nothing already written.
[[noreturn]] void Halt(int code, std::string_view message = {});

// The exit status Halt(code) gives.
int HaltStatus(int code);

}  // namespace rt
