// The expression tree: what the parser makes of a filter, an order term or
// an EVALUATE text.  Trees are immutable once parsed and shared read-only
// (std::shared_ptr<const ExprTree>), so the same tree can be evaluated in the
// runtime and translated by a storage driver.
//
// Node kinds and their children (args):
//
//   Number   literal number; number() holds it exactly.         no children
//   String   literal text; text() holds it with '' undoubled.   no children
//   Name     a bound name as written ("PID:SKU", "Total", "Now()" is the
//            name "Now" of a bound procedure); text() is the spelling,
//            matched case-insensitively.                         no children
//   Unary    op() Neg or Not ("-x", "NOT x", "~x").              1 child
//   Binary   op() arithmetic, Concat, a comparison, And or Or.   2 children
//   Call     a built-in function; func() says which; text() is
//            the spelling.                                       0..n children
//   Sql      SQL(...): text() is the raw argument text between
//            the parentheses, kept for a SQL storage driver.
//            In the runtime it evaluates to '' (so a rewritten
//            clause ''=SQL(...) is true).                        no children
//
// A translator walks the tree with kind()/op()/func()/args(); every node also
// carries the 1-based column where it starts in the source text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/decimal.h"

namespace rt {

enum class ExprKind : uint8_t { Number, String, Name, Unary, Binary, Call, Sql };

enum class ExprOp : uint8_t {
  None,
  // Unary
  Neg,  // -x
  Not,  // NOT x, ~x: 1 when x is blank or zero, else 0
  // Arithmetic: exact decimal arithmetic; x / 0 and x % 0 give 0.
  Add, Sub, Mul, Div, Mod,
  Concat,  // a & b: the texts joined (a STRING field keeps its trailing blanks)
  // Comparisons give 1 or 0.  Both sides numbers, or both texts that read
  // fully as numbers: numeric.  Otherwise text, case-sensitive, trailing
  // blanks ignored.  Written =; <> ~= NOT=; <; <= =<; >; >= =>.
  Eq, Ne, Lt, Le, Gt, Ge,
  // Logical, evaluated left to right with short cut; give 1 or 0.
  And, Or,
};

// Built-in functions.  Positions are 1-based; texts are byte strings.
enum class ExprFunc : uint8_t {
  Upper,     // UPPER(s)                 ASCII upper case
  Lower,     // LOWER(s)
  Clip,      // CLIP(s)                  without trailing blanks
  Left,      // LEFT(s [,n])             leading blanks moved to the end;
             //                          with n: cut or padded to n
  Right,     // RIGHT(s [,n])            trailing blanks moved to the front;
             //                          with n: right-justified in n
  Sub,       // SUB(s, start [,len])     start < 0 counts from the end
  InString,  // INSTRING(sub, s [,step [,start]])  the step number of the first
             //                          occurrence of sub (with step 1: its
             //                          position), 0 when absent; step < 0
             //                          searches from the right
  Len,       // LEN(s)
  Abs,       // ABS(x)
  Int,       // INT(x)                   truncated toward zero
  Round,     // ROUND(x, step)           to the nearest multiple of step,
             //                          halves away from zero
  Val,       // VAL(s)                   the code of the first character
  Chr,       // CHR(n)                   the character with code n
  Numeric,   // NUMERIC(s)               1 when s reads fully as a number
};

class Expr {
 public:
  ExprKind kind() const { return kind_; }
  ExprOp op() const { return op_; }
  ExprFunc func() const { return func_; }
  const Decimal& number() const { return number_; }
  const std::string& text() const { return text_; }
  const std::vector<const Expr*>& args() const { return args_; }
  const Expr* arg(size_t i) const { return i < args_.size() ? args_[i] : nullptr; }
  int column() const { return column_; }
  // Index of this node in its tree, 0 .. ExprTree::NodeCount()-1; lets a
  // compiled form keep per-node data in a flat array.
  int id() const { return id_; }

 private:
  friend class ExprTreeBuilder;
  Expr() = default;

  ExprKind kind_ = ExprKind::Number;
  ExprOp op_ = ExprOp::None;
  ExprFunc func_ = ExprFunc::Upper;
  int column_ = 0;
  int id_ = 0;
  Decimal number_;
  std::string text_;
  std::vector<const Expr*> args_;
};

// Owns every node of one parse.  Nodes are kept flat, so a tree of any shape
// is freed without recursion.
class ExprTree {
 public:
  ExprTree() = default;
  ExprTree(const ExprTree&) = delete;
  ExprTree& operator=(const ExprTree&) = delete;

  // The parsed expression (ParseExpression); null for an order list, whose
  // terms refer into this tree instead.
  const Expr* root() const { return root_; }
  const std::string& source() const { return source_; }
  int NodeCount() const { return static_cast<int>(nodes_.size()); }
  const Expr& node(int id) const { return *nodes_[static_cast<size_t>(id)]; }

 private:
  friend class ExprTreeBuilder;
  std::vector<std::unique_ptr<Expr>> nodes_;
  const Expr* root_ = nullptr;
  std::string source_;
};

// Function names and operator symbols as the language spells them
// ("UPPER", "<>"); for messages and translators.
std::string_view FunctionName(ExprFunc f);
std::string_view OperatorSymbol(ExprOp op);
bool IsComparison(ExprOp op);

// Builds a tree; used by the parser (and by tests that need a tree by hand).
class ExprTreeBuilder {
 public:
  ExprTreeBuilder();
  const Expr* Number(const Decimal& d, int column);
  const Expr* String(std::string text, int column);
  const Expr* Name(std::string spelling, int column);
  const Expr* Unary(ExprOp op, const Expr* operand, int column);
  const Expr* Binary(ExprOp op, const Expr* left, const Expr* right, int column);
  const Expr* Call(ExprFunc f, std::string spelling, std::vector<const Expr*> args, int column);
  const Expr* Sql(std::string raw, int column);
  // Finishes the tree; the builder is empty afterwards.
  std::shared_ptr<const ExprTree> Finish(const Expr* root, std::string source);

 private:
  Expr* New(ExprKind kind, int column);
  std::shared_ptr<ExprTree> tree_;
};

}  // namespace rt
