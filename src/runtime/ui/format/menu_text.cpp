#include "runtime/ui/format/menu_text.h"

namespace rt {

MenuText ParseMenuText(std::string_view) { return {}; }
const MenuItem* FindMenuItem(const MenuText&, int) { return nullptr; }
char MnemonicOf(std::string_view) { return '\0'; }
std::string DisplayText(std::string_view text) { return std::string(text); }

}  // namespace rt
