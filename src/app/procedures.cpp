#include "app/procedures.h"

namespace app {
namespace {

struct Entry {
  std::string_view name;
  Procedure procedure;
};

// The inventory lists join this table as they are built.
constexpr Entry kProcedures[] = {
    {"STDBrowse", nullptr},
    {"BrowseForTheStupidUser", nullptr},
};

}  // namespace

Procedure FindProcedure(std::string_view name) {
  for (const Entry& e : kProcedures) {
    if (e.name == name) return e.procedure;
  }
  return nullptr;
}

}  // namespace app
