/*
 * Turns a row function's text answers into a row count and a changed flag.
 */
#include "runtime/ui/list_source.h"

#include <cstdlib>

namespace rt {

long ListProcSource::RowCount() {
  std::string n = proc_(-1, 0);
  return std::strtol(n.c_str(), nullptr, 10);
}

bool ListProcSource::Changed() {
  std::string c = proc_(-3, 0);
  for (char ch : c) {
    // Empty text, blanks and zeros mean unchanged; any other character means changed.
    if (ch != ' ' && ch != '0') return true;
  }
  return false;
}

}  // namespace rt
