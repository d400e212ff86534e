// Input: a list format string.  Checks that parsing never fails and that the
// field numbers it hands out are consistent.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/ui/format/list_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  rt::ListFormat f = rt::ParseListFormat(in);
  if (f.valid != f.error.empty()) __builtin_trap();
  int highest = 0;
  for (const rt::ListColumn& c : f.columns) {
    if (c.fieldNumber < 1) __builtin_trap();
    if (c.group < 0 || c.group > static_cast<int>(f.groups.size())) __builtin_trap();
    const int last = c.fieldNumber + c.FieldCount() - 1;
    if (last > highest) highest = last;
    (void)c.picture.Format("-1234.5");
  }
  if (f.FieldCount() != highest) __builtin_trap();
  return 0;
}
