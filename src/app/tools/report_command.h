// "rud-erez report FILE.pdf|FILE.csv [--lines differences|uncounted|all]":
// the count's variance report written without a screen.
#pragma once

#include <ostream>
#include <string>

#include "app/count/report_lines.h"

namespace app::tools {

// Writes the report of the data folder set for the run to path, as PDF or
// CSV by its extension, through a temporary file renamed into place, and
// prints a progress line now and then and what it did to log.  Answers the
// exit status: 0 written, 1 failed.  Opens and closes the thread's
// dictionary itself.
int RunReport(const std::string& path, count::ReportLines lines, std::ostream& log);

}  // namespace app::tools
