/*
 * Checks the parsers for expressions and for sort orders without evaluating anything: names need
 * no bindings, and trees are compared in a prefix text form. Malformed input must give an error
 * with a column counted from 1 and no partial result. Size and nesting limits keep hostile-looking
 * or huge text from exhausting the stack. The parsers report through their return value and leave
 * the thread's error state as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/error_state.h"
#include "runtime/data/expr/parser.h"

namespace rt {
namespace {

// The tree as a prefix form, so a test states the shape it expects.
std::string Dump(const Expr* e) {
  // Recurses once per tree level, which stays shallow because the parser bounds the depth. Texts
  // are printed as stored, without doubling quotes again, so 'O''Brien' appears as 'O'Brien'.
  // Numbers print in shortest form, 1.50 as 1.5.
  switch (e->kind()) {
    case ExprKind::Number: return e->number().ToString();
    case ExprKind::String: return "'" + e->text() + "'";
    case ExprKind::Name: return e->text();
    case ExprKind::Sql: return "SQL[" + e->text() + "]";
    case ExprKind::Unary:
      return "(" + std::string(e->op() == ExprOp::Neg ? "NEG" : "NOT") + " " + Dump(e->arg(0)) + ")";
    case ExprKind::Binary:
      return "(" + std::string(OperatorSymbol(e->op())) + " " + Dump(e->arg(0)) + " " +
             Dump(e->arg(1)) + ")";
    case ExprKind::Call: {
      std::string s = "(" + std::string(FunctionName(e->func()));
      for (const Expr* a : e->args()) s += " " + Dump(a);
      return s + ")";
    }
  }
  // Not reached for the kinds above, since each of those cases returns.
  return "?";
}

struct ShapeCase {
  const char* text;
  const char* tree;
};

TEST(ExprParser, BuildsTheExpectedTree) {
  // Five operands joined by & split three and two, giving (& (& (& a b) c) (& d e)); balancing
  // keeps long runs shallow. Negated comparisons have no node of their own: NOT = becomes <>, and
  // ~< becomes >=. Empty parentheses after a name add nothing, so Now() is the plain name Now.
  const ShapeCase cases[] = {
      // The filter a view cursor builds from range limits and a named filter.
      {"UPPER(PID:SKU) = 'O''BRIEN' AND PID:DEPARTMENT >= 10 AND (C > 1)",
       "(AND (AND (= (UPPER PID:SKU) 'O'BRIEN') (>= PID:DEPARTMENT 10)) (> C 1))"},
      {"A = 'x''y' AND B >= 10 AND B <= 20", "(AND (AND (= A 'x'y') (>= B 10)) (<= B 20))"},
      {"UPPER(A) = UPPER('O''Brien')", "(= (UPPER A) (UPPER 'O'Brien'))"},
      // Precedence: OR < AND < NOT < comparison < & < + - < * / % < unary.
      {"a OR b AND c", "(OR a (AND b c))"},
      {"NOT a = b AND c", "(AND (NOT (= a b)) c)"},
      {"~a OR b", "(OR (NOT a) b)"},
      {"a & b = c & d", "(= (& a b) (& c d))"},
      {"a + b & c", "(& (+ a b) c)"},
      {"1 + 2 * 3 - 4 % 5", "(- (+ 1 (* 2 3)) (% 4 5))"},
      {"-a * -b", "(* (NEG a) (NEG b))"},
      {"10 - 2 - 3", "(- (- 10 2) 3)"},
      // Runs of AND, OR and & are balanced; other operators associate left.
      {"a & b & c & d & e", "(& (& (& a b) c) (& d e))"},
      {"a OR b OR c AND d AND e OR f", "(OR (OR a b) (OR (AND (AND c d) e) f))"},
      {"a = b = c", "(= (= a b) c)"},
      {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
      // Every spelling of the comparisons.
      {"a <> b OR a ~= b OR a NOT = b", "(OR (OR (<> a b) (<> a b)) (<> a b))"},
      {"a =< b OR a => b OR a ~< b OR a ~> b", "(OR (OR (<= a b) (>= a b)) (OR (>= a b) (<= a b)))"},
      {"a NOT < b AND a NOT > b", "(AND (>= a b) (<= a b))"},
      // Keywords, names and functions ignore case; names keep their spelling.
      {"upper(Pid:Sku) and not x", "(AND (UPPER Pid:Sku) (NOT x))"},
      {"Now() + 1", "(+ Now 1)"},
      {"SUB(s, 2, 3) & INSTRING('b', s, 1, 1)", "(& (SUB s 2 3) (INSTRING 'b' s 1 1))"},
      // Literals.
      {"'' = ''''", "(= '' ''')"},
      {"1.50 + .5 + 2e3", "(+ (+ 1.5 0.5) 2000)"},
      // What the SQL clause rewrite leaves in a filter: the raw argument is
      // kept, parentheses and quotes included.
      {"A = 1 AND ''=SQL(x IN (1,2) AND y = ')')", "(AND (= A 1) (= '' SQL[x IN (1,2) AND y = ')']))"},
      {" ''=sql (a)", "(= '' SQL[a])"},
  };
  for (const auto& c : cases) {
    ExprParse p = ParseExpression(c.text);
    // Stops at the first failure, because the next line dereferences the tree.
    ASSERT_TRUE(p.ok()) << c.text << ": " << p.message;
    EXPECT_EQ(Dump(p.tree->root()), c.tree) << c.text;
  }
}

TEST(ExprParser, NodesKnowTheirColumn) {
  ExprParse p = ParseExpression("A = 1 AND  UPPER(B) = 'x'");
  ASSERT_TRUE(p.ok());
  // The root is the AND, so its second argument is the comparison after it.
  const Expr* right = p.tree->root()->arg(1);
  // An operator node takes the column of its operator, not that of its left operand.
  EXPECT_EQ(right->column(), 21);          // the second '='
  EXPECT_EQ(right->arg(0)->column(), 12);  // UPPER
  EXPECT_EQ(right->arg(0)->arg(0)->column(), 18);
}

// The text is a std::string because one case is built at run time.
struct BadCase {
  std::string text;
  int column;
  const char* message;  // part of the message
};

TEST(ExprParser, MalformedInputIsAnErrorWithItsColumn) {
  // The column tells where parsing could not go on. Missing input points one past the end, so "(A
  // = 1" gives 7, while an unterminated string points back at its opening quote. UPPER() is
  // reported at the ')' where an argument was due, but too many arguments are reported at the
  // function name. The last case is a 41-digit number, more than a Decimal can hold.
  const BadCase cases[] = {
      {"", 1, "expected an expression"},
      {"   ", 4, "expected an expression"},
      {"(A = 1", 7, "expected ')'"},
      {"A = 1)", 6, "unbalanced ')'"},
      {"UPPER(A = 'x'", 14, "expected ')'"},
      {"A = ", 5, "expected an expression"},
      {"A AND", 6, "expected an expression"},
      {"* 2", 1, "expected an expression"},
      {"A = 'abc", 5, "unterminated string"},
      {"A = 1 B", 7, "unexpected 'B'"},
      {"A # 1", 3, "unexpected character '#'"},
      {"FOO(1)", 1, "unknown function 'FOO'"},
      {"UPPER()", 7, "UPPER takes 1 argument"},
      {"SUB('abc', 1, 2, 3)", 1, "SUB takes 2 to 3 arguments"},
      {"''=SQL(a", 4, "expected ')' to close SQL("},
      {"A NOT B", 3, "unexpected 'NOT'"},
      {"AND = 1", 1, "expected an expression, found 'AND'"},
      {"UPPER(A,)", 9, "expected an expression"},
      {"1" + std::string(40, '0'), 1, "number out of range"},
  };
  for (const auto& c : cases) {
    ExprParse p = ParseExpression(c.text);
    EXPECT_FALSE(p.ok()) << c.text;
    EXPECT_EQ(p.tree, nullptr);
    EXPECT_EQ(p.error, ErrExpression) << c.text;
    EXPECT_EQ(p.column, c.column) << c.text << ": " << p.message;
    EXPECT_NE(p.message.find(c.message), std::string::npos) << c.text << ": " << p.message;
    // With start position 0, rfind can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(p.message.rfind("Expression error at column " + std::to_string(c.column) + ": ", 0), 0u)
        << p.message;
  }
}

TEST(ExprParser, DeepOrHugeInputIsBoundedNotFatal) {
  // The first four texts nest through different constructs, parentheses, minus, NOT and calls, so
  // each of those paths needs its own guard against runaway recursion.
  const std::string deepParens = std::string(10000, '(') + "1" + std::string(10000, ')');
  const std::string deepMinus = std::string(10000, '-') + "1";
  const std::string deepNot = [] {
    std::string s;
    for (int i = 0; i < 10000; ++i) s += "NOT ";
    return s + "1";
  }();
  const std::string deepCalls = [] {
    std::string s;
    for (int i = 0; i < 10000; ++i) s += "UPPER(";
    return s + "'a'" + std::string(10000, ')');
  }();
  const std::string longChain = [] {  // a tree too deep without any nesting
    std::string s = "1";
    // Additions associate to the left, so each "+1" makes the tree one level deeper although the
    // text has no nesting.
    for (int i = 0; i < 5000; ++i) s += "+1";
    return s;
  }();
  // A single literal with no depth at all, so only the limit on text length can refuse it.
  const std::string megabyte = "'" + std::string(1 << 20, 'x') + "'";
  for (const std::string* text : {&deepParens, &deepMinus, &deepNot, &deepCalls, &longChain, &megabyte}) {
    ExprParse p = ParseExpression(*text);
    EXPECT_EQ(p.error, ErrExpression);
    EXPECT_FALSE(p.message.empty());
  }
  EXPECT_NE(ParseExpression(megabyte).message.find("longer than"), std::string::npos);

  // Just inside the limits still parses.
  std::string nested = std::string(kMaxExprDepth - 1, '(') + "1" + std::string(kMaxExprDepth - 1, ')');
  EXPECT_TRUE(ParseExpression(nested).ok());
  std::string chain = "1";
  // As many operators as in the refused chain of additions, but runs of OR are balanced: 5001
  // operands need only about 13 levels.
  for (int i = 0; i < 5000; ++i) chain += " OR 1";
  EXPECT_TRUE(ParseExpression(chain).ok());
}

TEST(ExprParser, ParsingLeavesTheThreadErrorStateAlone) {
  // Sets an unrelated error first, so that either clearing it or overwriting it would show.
  SetError(ErrNotFound);
  ParseExpression("(((");
  EXPECT_EQ(ErrorCodeNow(), ErrNotFound);
  ClearError();
}

TEST(ExprOrder, ParsesSignedTerms) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, bool>> terms;  // tree, descending
  };
  // One leading sign belongs to the term and the rest to the expression: "--A" is descending order
  // on the negation of A. Commas inside a call do not separate terms. Blank text is a valid order
  // with no terms.
  const Case cases[] = {
      {"UPPER(PID:SKU),-PID:DEPARTMENT", {{"(UPPER PID:SKU)", false}, {"PID:DEPARTMENT", true}}},
      {"A,-B", {{"A", false}, {"B", true}}},
      {" +A , - B,C", {{"A", false}, {"B", true}, {"C", false}}},
      {"--A", {{"(NEG A)", true}}},
      {"SUB(A,1,2),B", {{"(SUB A 1 2)", false}, {"B", false}}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    OrderParse p = ParseOrder(c.text);
    ASSERT_TRUE(p.ok()) << c.text << ": " << p.message;
    // Has to stop on a mismatch, since the loop below indexes both lists by one counter.
    ASSERT_EQ(p.terms.size(), c.terms.size()) << c.text;
    for (size_t i = 0; i < c.terms.size(); ++i) {
      EXPECT_EQ(Dump(p.terms[i].expr), c.terms[i].first) << c.text;
      EXPECT_EQ(p.terms[i].descending, c.terms[i].second) << c.text;
    }
  }
}

TEST(ExprOrder, MalformedOrderTextIsAnError) {
  // An empty term is reported where it should have started: column 3 for both "A," and "A,,B".
  const std::pair<const char*, int> cases[] = {
      {"A,", 3}, {",A", 1}, {"A,,B", 3}, {"A B", 3}, {"-", 2}, {"UPPER(A", 8}, {"A)", 2},
  };
  for (const auto& [text, column] : cases) {
    OrderParse p = ParseOrder(text);
    EXPECT_EQ(p.error, ErrExpression) << text;
    EXPECT_EQ(p.column, column) << text << ": " << p.message;
    // Terms read before the error are dropped too, so "A," does not leave A behind as a usable
    // order.
    EXPECT_TRUE(p.terms.empty());
  }
  // One character over the length limit; the text would otherwise be an ordinary name.
  EXPECT_EQ(ParseOrder(std::string(kMaxExprText + 1, 'A')).error, ErrExpression);
}

}  // namespace
}  // namespace rt
