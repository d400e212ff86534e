// Filters may hold SQL(...) clauses that only an SQL driver understands.
// Before such a filter is evaluated locally, each clause becomes
// ''=SQL(...), a comparison that always holds.
#pragma once

#include <string>

namespace kit {

std::string RewriteSqlClauses(std::string filter);

}  // namespace kit
