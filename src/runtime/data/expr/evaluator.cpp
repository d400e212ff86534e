/*
 * Turns an expression into a tree with a table of resolved bindings, one slot per node, and walks
 * it to a value. Compile stores the tree and calls Resolve, which fills the table and notes the
 * generation of the Bindings; Evaluate and Test compare that generation before the walk and
 * resolve again if it has moved. The walk starts in Eval, and comparisons first try the route
 * through Load and Compare, falling back to full Values. A walk needs a successful Resolve before
 * it, since Name nodes index the table unchecked.
 */
#include "runtime/data/expr/evaluator.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/core/error_state.h"
#include "runtime/data/expr/functions.h"

namespace rt {

// Walks a resolved tree.  Parsing bounded the depth, so plain recursion is
// safe here.
class Evaluator {
 public:
  explicit Evaluator(const CompiledExpr& c) : c_(c) {}

  Value Eval(const Expr& e) const {
    switch (e.kind()) {
      case ExprKind::Number: return Value(e.number());
      case ExprKind::String: return Value(e.text());
      case ExprKind::Sql: return Value(std::string());
      case ExprKind::Name: {
        const Binding& b = c_.resolved_[static_cast<size_t>(e.id())];
        if (b.kind == Binding::Kind::Variable) return b.ref.Get();
        return b.procedure();
      }
      case ExprKind::Unary: {
        Value v = Eval(*e.arg(0));
        if (e.op() == ExprOp::Neg) return Value(-v.Number());
        return Value::Int(v.Truthy() ? 0 : 1);
      }
      case ExprKind::Binary: return Binary(e);
      case ExprKind::Call: return Call(e);
    }
    return Value();
  }

 private:
  // Kept out of Eval so that the argument array does not weigh on every
  // level of recursion.
  [[gnu::noinline]] Value Call(const Expr& e) const {
    Value args[kMaxFunctionArgs];
    // Arguments beyond the array's capacity are neither evaluated nor passed on.
    size_t n = std::min<size_t>(e.args().size(), kMaxFunctionArgs);
    for (size_t i = 0; i < n; ++i) args[i] = Eval(*e.arg(i));
    return CallFunction(e.func(), args, n);
  }

  [[gnu::noinline]] Value Binary(const Expr& e) const {
    ExprOp op = e.op();
    if (op == ExprOp::And || op == ExprOp::Or) {
      // The right side is evaluated only when the left does not settle the result, so a procedure
      // named there may not run at all.
      bool left = Eval(*e.arg(0)).Truthy();
      if (op == ExprOp::And && !left) return Value::Int(0);
      if (op == ExprOp::Or && left) return Value::Int(1);
      return Value::Int(Eval(*e.arg(1)).Truthy() ? 1 : 0);
    }
    if (IsComparison(op)) {
      Operand x, y;
      // Load refuses procedures and arithmetic, and then both sides are evaluated from scratch
      // below. It never calls a procedure itself, so falling back after one side has loaded runs
      // nothing twice.
      if (Load(*e.arg(0), x) && Load(*e.arg(1), y)) return Value::Int(Holds(op, Compare(x, y)) ? 1 : 0);
    }
    Value a = Eval(*e.arg(0));
    Value b = Eval(*e.arg(1));
    switch (op) {
      case ExprOp::Add: return Value(a.Number() + b.Number());
      case ExprOp::Sub: return Value(a.Number() - b.Number());
      case ExprOp::Mul: return Value(a.Number() * b.Number());
      case ExprOp::Div: return Value(Quiet(a.Number() / b.Number()));
      case ExprOp::Mod: return Value(Quiet(a.Number() % b.Number()));
      case ExprOp::Concat: {
        std::string s = a.Text();
        s += b.Text();
        return Value(std::move(s));
      }
      default: break;
    }
    // Comparisons with an operand that Load refused end here; the arithmetic and text operators
    // have already returned.
    return Value::Int(Holds(op, CompareValues(a, b)) ? 1 : 0);
  }

  static bool Holds(ExprOp op, int c) {
    switch (op) {
      case ExprOp::Eq: return c == 0;
      case ExprOp::Ne: return c != 0;
      case ExprOp::Lt: return c < 0;
      case ExprOp::Le: return c <= 0;
      case ExprOp::Gt: return c > 0;
      case ExprOp::Ge: return c >= 0;
      default: return false;
    }
  }

  // The comparisons a view filter is made of (a field against a literal,
  // UPPER of a field against UPPER of a literal) are read in place: field
  // text straight from the record, upper-cased text into a buffer the node
  // keeps, so a filter run over many records does not allocate.
  struct Operand {
    // Tells which member counts: num when true, text when false. The text is a view into the tree,
    // the record or a scratch buffer, so it must be used before any of these changes.
    bool number = false;
    Decimal num;
    std::string_view text;
  };

  bool Load(const Expr& e, Operand& o) const {
    switch (e.kind()) {
      case ExprKind::Number:
        o.number = true;
        o.num = e.number();
        return true;
      case ExprKind::String:
        o.text = e.text();
        return true;
      case ExprKind::Sql:
        o.text = std::string_view();
        return true;
      case ExprKind::Name: {
        const Binding& b = c_.resolved_[static_cast<size_t>(e.id())];
        if (b.kind != Binding::Kind::Variable) return false;
        const AnyRef& r = b.ref;
        if (IsNumeric(r.Type())) {
          o.number = true;
          o.num = r.Number();
          return true;
        }
        // A CString ends at its first zero byte, or fills the whole field if there is none: "AB"
        // in a 10-byte field gives n = 2. Other non-numeric types keep their full size, and
        // Compare ignores the trailing blanks.
        const char* p = reinterpret_cast<const char*>(r.Data());
        size_t n = r.Size();
        if (r.Type() == FieldType::CString) {
          const void* end = std::memchr(p, 0, n);
          if (end) n = static_cast<size_t>(static_cast<const char*>(end) - p);
        }
        o.text = std::string_view(p, n);
        return true;
      }
      case ExprKind::Call: {
        ExprFunc f = e.func();
        if ((f != ExprFunc::Upper && f != ExprFunc::Lower && f != ExprFunc::Clip) || e.args().size() != 1)
          return false;
        Operand inner;
        if (!Load(*e.arg(0), inner)) return false;
        // Node ids are unique within the tree, so in UPPER(CLIP(x)) the inner text lies in another
        // buffer than the one being filled here.
        std::string& buf = c_.scratch_[static_cast<size_t>(e.id())];
        if (inner.number) buf = inner.num.ToString();
        else buf.assign(inner.text);
        if (f == ExprFunc::Clip) {
          size_t k = buf.find_last_not_of(' ');
          buf.resize(k == std::string::npos ? 0 : k + 1);
        }
        for (char& ch : buf) {
          if (f == ExprFunc::Upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
          if (f == ExprFunc::Lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        }
        o.text = buf;
        return true;
      }
      default:
        return false;
    }
  }

  // As CompareValues: numerically when both sides are or read fully as
  // numbers, else as text with trailing blanks ignored.
  static int Compare(const Operand& a, const Operand& b) {
    // The text "10" against the number 9 gives 1, because both read as numbers; as text, "10"
    // would sort before "9". The right side is parsed only if the left was a number, since one
    // failure already forces a text comparison.
    std::optional<Decimal> x = a.number ? std::optional<Decimal>(a.num) : Decimal::Parse(a.text);
    std::optional<Decimal> y;
    if (x) y = b.number ? std::optional<Decimal>(b.num) : Decimal::Parse(b.text);
    if (x && y) {
      auto c = *x <=> *y;
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // These strings hold the digits that va and vb point at, so they must live until the
    // comparison is done.
    std::string ta, tb;
    std::string_view va = a.text, vb = b.text;
    if (a.number) va = ta = a.num.ToString();
    if (b.number) vb = tb = b.num.ToString();
    while (!va.empty() && va.back() == ' ') va.remove_suffix(1);
    while (!vb.empty() && vb.back() == ' ') vb.remove_suffix(1);
    int c = va.compare(vb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }

  // Division by zero is 0 in this language, not an overflow to pass on.
  static Decimal Quiet(const Decimal& d) {
    // Only a zero result flagged as overflowed is replaced by a plain zero; an overflowed result
    // that is not zero keeps its flag.
    return d.Overflowed() && d.IsZero() ? Decimal() : d;
  }

  const CompiledExpr& c_;
};

namespace {

// Uses its own stack and stops as soon as visit returns false. Children are pushed left to right
// and popped in reverse, so if both names in "a + b" are unknown, b is the one reported.
void WalkNames(const Expr* root, const std::function<bool(const Expr&)>& visit) {
  std::vector<const Expr*> stack{root};
  while (!stack.empty()) {
    const Expr* e = stack.back();
    stack.pop_back();
    if (e->kind() == ExprKind::Name && !visit(*e)) return;
    for (const Expr* a : e->args()) stack.push_back(a);
  }
}

}  // namespace

bool CompiledExpr::Resolve(EvalResult* failure) const {
  // Sized for the whole tree even when root_ is one term of a list, because ids count across the
  // tree. The bindings are reset, while scratch_ is only resized and keeps its buffers for reuse.
  resolved_.assign(static_cast<size_t>(tree_->NodeCount()), Binding());
  scratch_.resize(static_cast<size_t>(tree_->NodeCount()));
  bool ok = true;
  WalkNames(root_, [&](const Expr& e) {
    const Binding* b = bindings_->Find(e.text());
    if (!b) {
      ok = false;
      if (failure) {
        failure->error = ErrExpression;
        failure->message = "Expression error at column " + std::to_string(e.column()) +
                           ": unknown name '" + e.text() + "'";
      }
      return false;
    }
    resolved_[static_cast<size_t>(e.id())] = *b;
    return true;
  });
  // A Bindings counter starts at 1 and goes up, so 0 matches no generation and makes the next
  // evaluation try to resolve again.
  generation_ = ok ? bindings_->Generation() : 0;
  return ok;
}

EvalResult CompiledExpr::Compile(std::string_view text, const Bindings& bindings) {
  ExprParse p = ParseExpression(text);
  // A failed parse also drops whatever was compiled before, so ok() turns false.
  if (!p.ok()) {
    *this = CompiledExpr();
    EvalResult r;
    r.error = p.error;
    r.message = std::move(p.message);
    return r;
  }
  // Argument evaluation order is not fixed, so the root is read before p.tree is moved from.
  const Expr* root = p.tree->root();
  return Compile(std::move(p.tree), root, bindings);
}

EvalResult CompiledExpr::Compile(std::shared_ptr<const ExprTree> tree, const Expr* root,
                                 const Bindings& bindings) {
  EvalResult r;
  *this = CompiledExpr();
  if (!tree || !root) {
    r.error = ErrExpression;
    r.message = "Expression error at column 1: expected an expression";
    return r;
  }
  // Sharing the tree keeps root_ and its children alive; the Bindings object is held by plain
  // pointer and gets no such protection.
  tree_ = std::move(tree);
  root_ = root;
  bindings_ = &bindings;
  if (!Resolve(&r)) *this = CompiledExpr();
  return r;
}

EvalResult CompiledExpr::Evaluate() const {
  EvalResult r;
  if (!root_) {
    r.error = ErrExpression;
    r.message = "Expression error at column 1: expected an expression";
    return r;
  }
  // If a name has disappeared since compiling, this evaluation fails but the tree stays, so
  // binding the name again makes a later call work.
  if (generation_ != bindings_->Generation() && !Resolve(&r)) return r;
  r.value = Evaluator(*this).Eval(*root_);
  return r;
}

bool CompiledExpr::Test() const {
  if (!root_) return false;
  if (generation_ != bindings_->Generation() && !Resolve(nullptr)) return false;
  return Evaluator(*this).Eval(*root_).Truthy();
}

EvalResult Evaluate(std::string_view text, const Bindings& bindings) {
  CompiledExpr c;
  EvalResult r = c.Compile(text, bindings);
  if (r.ok()) r = c.Evaluate();
  // The error state is set last, so a success also clears an error that a bound procedure left
  // behind while it ran.
  if (r.ok()) ClearError();
  else SetError(r.error, r.message);
  return r;
}

EvalResult EVALUATE(std::string_view text) { return Evaluate(text, ThreadBindings()); }

}  // namespace rt
