// A change the review makes (a decision on a line, the count settings)
// written in one transaction together with its history entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dictionary/count_history.h"

namespace rt {
class File;
}

namespace app::count {

// Frames a transaction over the count history and `files` (all open), runs
// `write`, which answers "" or why nothing may be written, then writes
// `entry` (which `write` may fill in) and commits.  False with `error` set
// when anything refused or failed: then nothing changed.
bool InTransactionWithEntry(const std::vector<rt::File*>& files, HistoryEntry& entry, std::string* error,
                            const std::function<std::string()>& write);

}  // namespace app::count
