#include "runtime/ui/format/date_forms.h"

namespace rt {

long DaySerial(int, int, int) { return 0; }
bool DateOfSerial(long, CivilDate*) { return false; }
long ClockValue(int, int, int, int) { return 0; }
bool TimeOfClock(long, ClockTime*) { return false; }

const DesktopForms& CurrentDesktopForms() {
  static DesktopForms forms;
  return forms;
}
void SetDesktopForms(const DesktopForms&) {}

std::string FormatDate(long, int, char) { return {}; }
std::string FormatTime(long, int, char) { return {}; }
bool ParseDate(std::string_view, int, long* serial) { *serial = 0; return false; }
bool ParseTime(std::string_view, int, long* clock) { *clock = 0; return false; }

}  // namespace rt
