#include "runtime/ui/format/list_format.h"

namespace rt {

int ListColumn::FieldCount() const { return 1; }
int ListFormat::FieldCount() const { return static_cast<int>(columns.size()); }

ListFormat ParseListFormat(std::string_view) {
  ListFormat f;
  f.valid = false;
  f.error = "not implemented";
  return f;
}

}  // namespace rt
