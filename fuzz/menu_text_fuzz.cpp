// Input: a menu text.  Checks that parsing never fails and that every POPUP
// number maps to exactly one item and back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/ui/format/menu_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  rt::MenuText menu = rt::ParseMenuText(in);
  if (menu.valid != menu.error.empty()) __builtin_trap();
  for (int n = 1; n <= menu.count; ++n) {
    const rt::MenuItem* item = rt::FindMenuItem(menu, n);
    if (!item || item->number != n || item->separator || !item->children.empty())
      __builtin_trap();
    (void)rt::MnemonicOf(item->text);
    (void)rt::DisplayText(item->text);
  }
  if (rt::FindMenuItem(menu, menu.count + 1) != nullptr) __builtin_trap();
  return 0;
}
