// The built-in functions of the expression language (see ExprFunc in
// expr.h for what each one does).  The parser has checked the argument
// counts; missing optional arguments are simply absent (n is smaller).
#pragma once

#include <cstddef>

#include "runtime/data/expr/expr.h"
#include "runtime/data/value.h"

namespace rt {

inline constexpr size_t kMaxFunctionArgs = 4;

Value CallFunction(ExprFunc f, const Value* args, size_t n);

}  // namespace rt
