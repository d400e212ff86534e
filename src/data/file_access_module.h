// The file access module's handlers for the runtime's module table: the
// process-wide table of shared open trackers, and each thread's
// FileRegistry.
#pragma once

#include "runtime/core/module.h"

namespace kit {

// processStart: the tracker table is emptied (its lock always exists).
// threadStart: the thread's FileRegistry is made.
// threadStop: the registry's lists are disposed.
// processStop: trackers still in the table are freed.
rt::Module FileAccessModule();

}  // namespace kit
