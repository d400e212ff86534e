/*
 * Builds expression trees bottom-up and gives the spelling of functions and operators. The
 * builder's node methods all go through New, which appends a node to the tree in progress and
 * returns a plain pointer; later nodes take such pointers as children, so operands come before the
 * node that uses them. Finish sets root and source, hands the tree out as const and starts an
 * empty one.
 */
#include "runtime/data/expr/expr.h"

#include <utility>

namespace rt {

std::string_view FunctionName(ExprFunc f) {
  switch (f) {
    case ExprFunc::Upper: return "UPPER";
    case ExprFunc::Lower: return "LOWER";
    case ExprFunc::Clip: return "CLIP";
    case ExprFunc::Left: return "LEFT";
    case ExprFunc::Right: return "RIGHT";
    case ExprFunc::Sub: return "SUB";
    case ExprFunc::InString: return "INSTRING";
    case ExprFunc::Len: return "LEN";
    case ExprFunc::Abs: return "ABS";
    case ExprFunc::Int: return "INT";
    case ExprFunc::Round: return "ROUND";
    case ExprFunc::Val: return "VAL";
    case ExprFunc::Chr: return "CHR";
    case ExprFunc::Numeric: return "NUMERIC";
  }
  return "";
}

std::string_view OperatorSymbol(ExprOp op) {
  switch (op) {
    case ExprOp::None: return "";
    case ExprOp::Neg: return "-";
    case ExprOp::Not: return "NOT";
    case ExprOp::Add: return "+";
    // Shares its symbol with Neg, so a symbol alone does not identify the operator.
    case ExprOp::Sub: return "-";
    case ExprOp::Mul: return "*";
    case ExprOp::Div: return "/";
    case ExprOp::Mod: return "%";
    case ExprOp::Concat: return "&";
    case ExprOp::Eq: return "=";
    case ExprOp::Ne: return "<>";
    case ExprOp::Lt: return "<";
    case ExprOp::Le: return "<=";
    case ExprOp::Gt: return ">";
    case ExprOp::Ge: return ">=";
    case ExprOp::And: return "AND";
    case ExprOp::Or: return "OR";
  }
  return "";
}

// The evaluator uses this to choose its comparison path, so a new comparison operator must be
// added here as well as in Evaluator::Holds.
bool IsComparison(ExprOp op) {
  switch (op) {
    case ExprOp::Eq: case ExprOp::Ne: case ExprOp::Lt:
    case ExprOp::Le: case ExprOp::Gt: case ExprOp::Ge:
      return true;
    default:
      return false;
  }
}

ExprTreeBuilder::ExprTreeBuilder() : tree_(std::make_shared<ExprTree>()) {}

Expr* ExprTreeBuilder::New(ExprKind kind, int column) {
  auto node = std::unique_ptr<Expr>(new Expr());
  node->kind_ = kind;
  node->column_ = column;
  // Taken before the push, so the id equals the node's index: 0 for the first node, and lower for
  // children than for their parent.
  node->id_ = static_cast<int>(tree_->nodes_.size());
  tree_->nodes_.push_back(std::move(node));
  // The vector holds pointers to nodes, so this address stays valid when the vector grows.
  return tree_->nodes_.back().get();
}

const Expr* ExprTreeBuilder::Number(const Decimal& d, int column) {
  Expr* e = New(ExprKind::Number, column);
  e->number_ = d;
  return e;
}

const Expr* ExprTreeBuilder::String(std::string text, int column) {
  Expr* e = New(ExprKind::String, column);
  e->text_ = std::move(text);
  return e;
}

const Expr* ExprTreeBuilder::Name(std::string spelling, int column) {
  Expr* e = New(ExprKind::Name, column);
  e->text_ = std::move(spelling);
  return e;
}

const Expr* ExprTreeBuilder::Unary(ExprOp op, const Expr* operand, int column) {
  Expr* e = New(ExprKind::Unary, column);
  e->op_ = op;
  e->args_.push_back(operand);
  return e;
}

const Expr* ExprTreeBuilder::Binary(ExprOp op, const Expr* left, const Expr* right, int column) {
  Expr* e = New(ExprKind::Binary, column);
  e->op_ = op;
  e->args_ = {left, right};
  return e;
}

const Expr* ExprTreeBuilder::Call(ExprFunc f, std::string spelling, std::vector<const Expr*> args,
                                  int column) {
  Expr* e = New(ExprKind::Call, column);
  e->func_ = f;
  e->text_ = std::move(spelling);
  e->args_ = std::move(args);
  return e;
}

const Expr* ExprTreeBuilder::Sql(std::string raw, int column) {
  Expr* e = New(ExprKind::Sql, column);
  e->text_ = std::move(raw);
  return e;
}

std::shared_ptr<const ExprTree> ExprTreeBuilder::Finish(const Expr* root, std::string source) {
  tree_->root_ = root;
  tree_->source_ = std::move(source);
  std::shared_ptr<const ExprTree> done = std::move(tree_);
  // Ids start at 0 again. Nodes made earlier belong to the finished tree and must not become
  // children in the new one, which would not keep them alive.
  tree_ = std::make_shared<ExprTree>();
  return done;
}

}  // namespace rt
