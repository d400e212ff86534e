// Evaluating expressions against bound names.
//
// EVALUATE(text) parses and evaluates in one go against the thread's
// bindings.  A view filter runs once per record, so it is compiled instead:
// CompiledExpr parses once, resolves every name to its binding, and then
// evaluates as often as asked while the bound record buffers change
// underneath.  If the Bindings object changes (a Bind, Push or Pop) the
// names are resolved again on the next evaluation.
//
// A CompiledExpr belongs to one thread at a time: evaluation reuses buffers
// kept inside it.
//
// Errors (ErrExpression): a syntax error or an unknown name.  Arithmetic
// never fails: division by zero gives 0.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/expr/bindings.h"
#include "runtime/data/expr/parser.h"
#include "runtime/data/value.h"

namespace rt {

struct EvalResult {
  Value value;        // '' on error
  int error = 0;      // 0 or ErrExpression
  std::string message;

  bool ok() const { return error == 0; }
};

class CompiledExpr {
 public:
  CompiledExpr() = default;

  // Parses text and resolves its names in `bindings` (which must outlive
  // this object).  Sets no thread state; the result says what went wrong.
  EvalResult Compile(std::string_view text, const Bindings& bindings);
  // Same, for a tree parsed earlier (for example a term of an order list).
  EvalResult Compile(std::shared_ptr<const ExprTree> tree, const Expr* root,
                     const Bindings& bindings);

  bool ok() const { return root_ != nullptr; }
  EvalResult Evaluate() const;
  // The value's truth (not blank, not zero); false on error.
  bool Test() const;

  const ExprTree* tree() const { return tree_.get(); }

 private:
  friend class Evaluator;
  bool Resolve(EvalResult* failure) const;

  std::shared_ptr<const ExprTree> tree_;
  const Expr* root_ = nullptr;
  const Bindings* bindings_ = nullptr;
  // Per node id: a copy of the binding a Name node resolved to, so that a
  // procedure that binds names while it runs cannot pull the ground from
  // under the evaluation.
  mutable std::vector<Binding> resolved_;
  mutable uint64_t generation_ = 0;
  // Per node id: a text buffer reused from one evaluation to the next.
  mutable std::vector<std::string> scratch_;
};

// One-shot evaluation.  Both forms set the thread's error state.
EvalResult Evaluate(std::string_view text, const Bindings& bindings);
EvalResult EVALUATE(std::string_view text);  // against ThreadBindings()

}  // namespace rt
