// The data file's own repair tools, as "rud-erez check" and "rud-erez
// rebuild" run them on the data folder set for the run.
//
// check reads every record and checks the keys, and says which of three
// things holds: the file is whole; its keys are damaged but its records
// are whole (rebuild repairs it); or records are damaged (only a backup
// brings them back; export saves what can still be read).  rebuild makes
// the keys anew from the records, with progress, and checks the result;
// it refuses while any station has the file open.
//
// Both print what they found to `out`, and damage, failures and progress to
// `err`, and answer the exit status: 0 the file is whole (or was made
// whole), 1 it is damaged or the command failed.
#pragma once

#include <ostream>

namespace app::tools {

int RunCheck(std::ostream& out, std::ostream& err);
int RunRebuild(std::ostream& out, std::ostream& err);

}  // namespace app::tools
