// "rud-erez scan FILE": the scans a scanner stored, applied as the Scan
// Count window applies them.  One scan per line, `code` or
// `code,quantity` (a quantity adds to New On Hand; without one the scan
// adds 1); blank lines and lines starting with '#' are skipped.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace app::tools {

// Prints each line that did not count with its line number and why to
// err, then the totals to out; answers 0 when every scan counted, 1
// otherwise.
int ApplyScans(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err);
int RunScan(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace app::tools
