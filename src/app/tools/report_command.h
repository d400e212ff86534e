// "rud-erez report FILE.pdf|FILE.csv [--lines differences|uncounted|all]":
// the count's variance report written without a screen.
#pragma once

#include <ostream>
#include <string>

#include "app/count/report_lines.h"

namespace app::tools {

// Writes the report of the data folder set for the run to path, as PDF or
// CSV by its extension ("-": CSV on standard output), as output_file.h
// says, and prints what it did to out; progress now and then and every
// failure go to err.  Answers the exit status: 0 written, 1 failed.  Opens
// and closes the thread's dictionary itself.
int RunReport(const std::string& path, count::ReportLines lines, std::ostream& out, std::ostream& err);

}  // namespace app::tools
