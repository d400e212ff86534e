// A cheap look at the outside world while a runtime thread waits idle for
// events: whether another station changed a file the thread has open.
//
// The accept loop waits for events in slices of kIdleCheckInterval while
// the thread has a check, runs it between slices and, when it says yes,
// raises EventDataChanged for the window it waits in, so lists refresh
// without anyone polling above the runtime.  A check costs a system call
// or two, four times a second, and only while the thread is idle.
#pragma once

#include <chrono>
#include <functional>

namespace rt {

inline constexpr std::chrono::milliseconds kIdleCheckInterval{250};

// The calling thread's check (replacing any); an empty function removes it.
void SetIdleCheck(std::function<bool()> check);
bool HasIdleCheck();
// Runs the calling thread's check; false without one.
bool RunIdleCheck();

}  // namespace rt
