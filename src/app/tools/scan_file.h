// "rud-erez scan FILE": the scans a scanner stored, applied as the Scan
// Count window applies them.  One scan per line, `code` or
// `code,quantity` (a quantity adds to New On Hand; without one the scan
// adds 1); blank lines and lines starting with '#' are skipped.
//
// A run always ends with its summary.  When the database server goes away
// it is waited for (`wait`) and the scan that met it is made again: nothing
// of it was written.  Should it not come back, the run stops and says
// from which line on nothing was scanned.  A scan whose COMMIT lost its
// answer and whose outcome the server could not tell afterwards is listed
// as "outcome unknown" with its SKU: it may or may not have counted.
#pragma once

#include <chrono>
#include <istream>
#include <ostream>
#include <string>

namespace app::tools {

// Prints each line that did not count (or may not have) with its line
// number and why to err, then the totals to out; answers 0 when every scan
// counted, 1 otherwise.
int ApplyScans(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err,
               std::chrono::seconds wait = std::chrono::seconds(30));
int RunScan(const std::string& path, std::ostream& out, std::ostream& err,
            std::chrono::seconds wait = std::chrono::seconds(30));

}  // namespace app::tools
