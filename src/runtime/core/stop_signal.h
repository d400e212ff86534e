// Ending a server program from outside: Ctrl+C (SIGINT) and SIGTERM.
//
// A program that waits for them blocks both signals in every thread first
// (BlockStopSignals, before any thread is started, so that each inherits
// the mask), then one thread takes them with WaitForStopSignal.  No handler
// runs at an arbitrary point on an arbitrary thread: the stop is an
// ordinary return on the thread that chose to wait.
#pragma once

#include <chrono>

namespace rt {

// Blocks SIGINT and SIGTERM for the calling thread and every thread it
// starts from now on.
void BlockStopSignals();

// Waits up to timeout for SIGINT or SIGTERM; answers the signal's number,
// or 0 when the time passed without one.
int WaitForStopSignal(std::chrono::milliseconds timeout);

}  // namespace rt
