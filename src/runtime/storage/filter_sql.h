// Turning a view filter into a parameterised SQL condition.
//
// Only what SQL computes exactly as the runtime does is translated:
//   - a numeric field compared with a number literal (or with a numeric
//     field of the same scale), or tested alone (not zero);
//   - a string field, or UPPER of one, compared with a string literal that
//     does not read as a number (the runtime would compare such texts
//     numerically), or tested alone (not blank);
//   - AND, OR and NOT of those.
// Literals become bound parameters ('?', numbered by the cursor); nothing
// of the filter text reaches the statement.  Of a filter that does not
// translate whole, the translatable terms of its top-level AND still go to
// SQL to narrow the rows, and the whole filter is evaluated per record.
#pragma once

#include <string>
#include <vector>

#include "runtime/data/expr/expr.h"
#include "runtime/storage/file_decl.h"
#include "runtime/storage/sql_value.h"

namespace rt {

struct FilterSql {
  std::string condition;      // "" when no term translates
  std::vector<SqlValue> args;  // for the '?' in `condition`, in order
  bool complete = false;      // the condition is the whole filter
};

FilterSql TranslateFilter(const Expr* root, const FileDecl& decl);

}  // namespace rt
