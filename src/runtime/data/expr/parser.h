// Parsing filters, order texts and EVALUATE texts into an ExprTree.
//
// Syntax (keywords and names are case-insensitive):
//   expr     := or
//   or       := and { OR and }
//   and      := not { AND not }
//   not      := { NOT | ~ } cmp
//   cmp      := concat { cmpop concat }
//   cmpop    := = | <> | ~= | NOT = | < | <= | =< | ~> | NOT > | > | >= | =>
//             | ~< | NOT <
//   concat   := sum { & sum }
//   sum      := product { (+|-) product }
//   product  := unary { (*|/|%) unary }
//   unary    := { - | + } primary
//   primary  := number | string | name [ ( ) ] | func ( args ) | SQL( raw )
//             | ( expr )
//   number   := digits [ . digits ] [ e [+|-] digits ]     (also ".5")
//   string   := ' chars ' where a quote inside is written twice: 'O''BRIEN'
//   name     := (letter | _) { letter | digit | _ | : }     PID:SKU
//   raw      := any text with balanced parentheses; quoted parts may hold
//               any parenthesis
//
// An order text is a comma separated list of terms, each an expression
// optionally preceded by + (ascending, the default) or - (descending):
//   UPPER(PID:SKU),-PID:DEPARTMENT
// An empty or blank order text is an empty list.
//
// Bad input never crashes and never throws: the result carries
// ErrExpression, the 1-based column of the fault and a message such as
// "Expression error at column 17: expected ')'".  Texts longer than
// kMaxExprText bytes, nesting (parentheses, calls, prefix operators) deeper
// than kMaxExprDepth and trees deeper than kMaxExprTreeDepth are errors too,
// so code that walks a tree may recurse.  Runs of one AND, OR or & operator
// are built as balanced trees (a OR b OR c OR d is (a OR b) OR (c OR d)), so
// only long chains of arithmetic or comparisons ("1+1+1...") reach the
// tree limit.
// Parsing touches no thread state; Evaluate and friends set the error state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/expr/expr.h"

namespace rt {

inline constexpr size_t kMaxExprText = 64 * 1024;
inline constexpr int kMaxExprDepth = 200;
inline constexpr int kMaxExprTreeDepth = 256;

struct ExprParse {
  std::shared_ptr<const ExprTree> tree;  // null on error
  int error = 0;                         // 0 or ErrExpression
  int column = 0;                        // 1-based; 0 when no error
  std::string message;                   // empty when no error

  bool ok() const { return error == 0; }
};

struct OrderTerm {
  const Expr* expr = nullptr;  // a node of the OrderParse's tree
  bool descending = false;
};

struct OrderParse {
  std::shared_ptr<const ExprTree> tree;  // owns the nodes of every term
  std::vector<OrderTerm> terms;
  int error = 0;
  int column = 0;
  std::string message;

  bool ok() const { return error == 0; }
};

ExprParse ParseExpression(std::string_view text);
OrderParse ParseOrder(std::string_view text);

}  // namespace rt
