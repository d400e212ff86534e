/*
 * Evaluates expression text against bound variables, either in one step with Evaluate or through a
 * CompiledExpr that is run repeatedly. The fixture binds a record buffer, a LONG and a fixed-width
 * text by reference, so a test can change the storage and expect the next evaluation to see it.
 * Failures come back in the result and are also left in the thread's error state. The last test
 * uses the per-thread bindings instead of the fixture's table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/error_state.h"
#include "runtime/data/expr/evaluator.h"
#include "runtime/data/record_layout.h"

namespace rt {
namespace {

// A small record group like the inventory record: a blank-padded SKU, a
// numeric department, a DECIMAL quantity.
class ExprEval : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_.AddString("PID:SKU", 10);
    layout_.AddLong("PID:DEPARTMENT");
    layout_.AddDecimal("PID:QTY", 7, 2);
    // The layout must be complete before the buffer is sized, and the buffer must not be resized
    // after BindGroup, because the bindings hold addresses inside it.
    record_.assign(layout_.Size(), std::byte{0});
    Set("PID:SKU", Value("o'brien"));
    Set("PID:DEPARTMENT", Value::Int(12));
    Set("PID:QTY", Value(*Decimal::Parse("3.25")));
    ASSERT_TRUE(b_.BindGroup(layout_, record_.data()));
    c_ = 2;
    ASSERT_TRUE(b_.Bind("C", AnyRef(&c_, FieldDesc{"", FieldType::Long, 0, 4, 0})));
    ASSERT_TRUE(b_.Bind("Text", AnyRef(text_, FieldDesc{"", FieldType::String, 0, 6, 0})));
    // Filling the text after binding it works because the reference reads storage on use. All six
    // bytes are set, leaving no terminator; the length comes from the field description.
    std::memcpy(text_, "ab    ", 6);
  }

  // Writes through the field description, so the value is stored in the field's own form, such as
  // blank-padded text. FindField supplies the number that Field takes.
  void Set(const char* label, const Value& v) {
    AnyRef::InRecord(record_.data(), *layout_.Field(layout_.FindField(label))).Set(v);
  }

  // A failed evaluation is reported with its text and message but does not stop the test, so the
  // remaining table rows still run.
  std::string Eval(const std::string& text) {
    EvalResult r = Evaluate(text, b_);
    EXPECT_TRUE(r.ok()) << text << ": " << r.message;
    return r.value.Text();
  }

  RecordLayout layout_;
  std::vector<std::byte> record_;
  int32_t c_ = 0;
  char text_[6];
  // Declared last and therefore destroyed first, before the storage its references point to.
  Bindings b_;
};

// Results are compared as text, with 1 and 0 for true and false. Some rows join two results:
// NUMERIC('12.5') & NUMERIC('12x') gives "10" because the first is 1 and the second 0.
TEST_F(ExprEval, GivesTheExpectedValues) {
  // Less obvious rows: '12abc' + 1 uses the leading 12, and 7 / 0 gives 0 without an error. ROUND
  // takes a unit, not a count of places: 17 to the nearest 5 is 15. SUB with start -2 counts from
  // the end. INSTRING with step 3 tests positions 1, 4 and so on and returns the step number, so
  // 'DEF' in 'ABCDEF' gives 2, not 4. A step of -1 searches backwards.
  const std::pair<const char*, const char*> cases[] = {
      // The filters the view cursor and the SQL clause rewrite produce.
      {"UPPER(PID:SKU) = 'O''BRIEN' AND PID:DEPARTMENT >= 10 AND (C > 1)", "1"},
      {"UPPER(PID:SKU) = 'O''BRIEN' AND PID:DEPARTMENT >= 13", "0"},
      {"''=SQL(anything at all (even this))", "1"},
      {"PID:DEPARTMENT = 12 AND ''=SQL(x > 1)", "1"},
      // Bare labels and case-insensitive names.
      {"sku = 'o''brien'", "1"},
      {"pid:department + department", "24"},
      // Numbers compare as numbers, texts as texts with trailing blanks
      // ignored, texts that read as numbers numerically.
      {"10 > 9", "1"},
      {"'10' > '9'", "1"},
      {"'abc' > 'abd'", "0"},
      {"'ab' = 'ab   '", "1"},
      {"Text = 'ab'", "1"},
      {"'AB' = 'ab'", "0"},
      {"PID:QTY = 3.250", "1"},
      {"PID:QTY < 4", "1"},
      {"'x' <> 'y' AND 'x' ~= 'y' AND 'x' NOT = 'y'", "1"},
      {"2 =< 2 AND 3 => 2 AND NOT 3 < 2", "1"},
      // Arithmetic is exact.
      {"0.1 + 0.2 = 0.3", "1"},
      {"PID:QTY * 4", "13"},
      {"10 / 4", "2.5"},
      {"10 % 4", "2"},
      {"-7 % 3", "-1"},
      {"7 / 0", "0"},
      {"2 + 3 * 4", "14"},
      {"(2 + 3) * 4", "20"},
      {"- -3", "3"},
      {"'12abc' + 1", "13"},
      // Concatenation keeps a STRING field's blanks.
      {"Text & '|'", "ab    |"},
      {"CLIP(Text) & '|'", "ab|"},
      {"1 + 2 & 'x'", "3x"},
      // Logic.
      {"NOT ''", "1"},
      {"NOT 'a'", "0"},
      {"~0", "1"},
      {"0 OR 'x'", "1"},
      {"1 AND 0", "0"},
      // Functions.
      {"UPPER('aBc') & LOWER('DeF')", "ABCdef"},
      {"LEFT('  ab') & '|'", "ab  |"},
      {"LEFT('ab', 4) & '|'", "ab  |"},
      {"LEFT('abcdef', 3)", "abc"},
      {"RIGHT('ab  ') & '|'", "  ab|"},
      {"RIGHT('ab', 4)", "  ab"},
      {"SUB('ABCDEF', 2, 3)", "BCD"},
      {"SUB('ABCDEF', -2, 2)", "EF"},
      {"SUB('ABCDEF', 5)", "EF"},
      {"SUB('ABC', 9, 1) & '|'", "|"},
      {"INSTRING('C', 'ABCABC')", "3"},
      {"INSTRING('C', 'ABCABC', 1, 4)", "6"},
      {"INSTRING('DEF', 'ABCDEF', 3)", "2"},
      {"INSTRING('C', 'ABCABC', -1)", "6"},
      {"INSTRING('X', 'ABC')", "0"},
      {"LEN('abc') + LEN(Text)", "9"},
      {"ABS(-2.5)", "2.5"},
      {"INT(-2.7) & ',' & INT(2.7)", "-2,2"},
      {"ROUND(2.345, 0.01)", "2.35"},
      {"ROUND(-2.5, 1)", "-3"},
      {"ROUND(17, 5)", "15"},
      {"VAL('A') & CHR(66)", "65B"},
      {"NUMERIC('12.5') & NUMERIC('12x')", "10"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Eval(text), expected) << text;
}

TEST_F(ExprEval, BadExpressionsSetErrorCodeAndMessage) {
  // Columns count from 1. A missing ')' is reported one past the end: "(C > 1" has six characters,
  // hence column 7.
  const std::pair<const char*, const char*> cases[] = {
      {"Missing = 1", "Expression error at column 1: unknown name 'Missing'"},
      {"SKU = 'a' AND Nope > 1", "Expression error at column 15: unknown name 'Nope'"},
      {"(C > 1", "Expression error at column 7: expected ')'"},
  };
  for (const auto& [text, message] : cases) {
    EvalResult r = Evaluate(text, b_);
    EXPECT_EQ(r.error, ErrExpression) << text;
    EXPECT_EQ(r.message, message);
    EXPECT_EQ(r.value.Text(), "");
    EXPECT_EQ(ErrorCodeNow(), ErrExpression);
    EXPECT_EQ(ErrorTextNow(), message);
  }
  // A successful evaluation clears the error left by the failed ones.
  Evaluate("C", b_);
  EXPECT_EQ(ErrorCodeNow(), ErrNone);
}

TEST_F(ExprEval, CompiledFilterFollowsTheRecordBuffer) {
  CompiledExpr filter;
  ASSERT_TRUE(filter.Compile("UPPER(PID:SKU) = 'O''BRIEN' AND PID:DEPARTMENT >= 10", b_).ok());
  EXPECT_TRUE(filter.Test());
  // Only the buffer changes from here on. The filter is not compiled again, so it must read the
  // fields at each Test.
  Set("PID:DEPARTMENT", Value::Int(9));
  EXPECT_FALSE(filter.Test());
  // Department 10 meets its limit again, so the false result below can come only from the SKU
  // without its apostrophe.
  Set("PID:DEPARTMENT", Value::Int(10));
  Set("PID:SKU", Value("OBRIEN"));
  EXPECT_FALSE(filter.Test());
  Set("PID:SKU", Value("O'Brien"));
  EXPECT_TRUE(filter.Test());
  EXPECT_EQ(filter.Evaluate().value.Text(), "1");
}

TEST_F(ExprEval, CompiledExpressionResolvesAgainWhenBindingsChange) {
  CompiledExpr e;
  ASSERT_TRUE(e.Compile("C * 10", b_).ok());
  EXPECT_EQ(e.Evaluate().value.Text(), "20");

  int32_t inner = 5;
  b_.Push();
  b_.Bind("c", AnyRef(&inner, FieldDesc{"", FieldType::Long, 0, 4, 0}));
  // The inner scope now hides the C seen at compile time, so the compiled form must look the name
  // up again: 5 * 10 instead of 2 * 10.
  EXPECT_EQ(e.Evaluate().value.Text(), "50");
  b_.Pop();
  EXPECT_EQ(e.Evaluate().value.Text(), "20");

  // A name that disappears makes the compiled form fail, not crash.
  CompiledExpr gone;
  b_.Push();
  b_.Bind("Temp", AnyRef(&inner, FieldDesc{"", FieldType::Long, 0, 4, 0}));
  ASSERT_TRUE(gone.Compile("Temp + 1", b_).ok());
  b_.Pop();
  // The variable behind Temp is still alive; what fails is the lookup of a name whose scope has
  // been popped.
  EvalResult r = gone.Evaluate();
  EXPECT_EQ(r.error, ErrExpression);
  // Test has no way to report an error, so a failed evaluation counts as false and a filter
  // rejects the record.
  EXPECT_FALSE(gone.Test());
}

TEST_F(ExprEval, OrderTermsCompileFromTheirSharedTree) {
  OrderParse order = ParseOrder("UPPER(PID:SKU),-PID:DEPARTMENT");
  ASSERT_TRUE(order.ok());
  std::vector<std::string> values;
  for (const OrderTerm& t : order.terms) {
    CompiledExpr c;
    // The terms are nodes of one tree owned by the parse result, so the tree is passed along with
    // the node to compile.
    ASSERT_TRUE(c.Compile(order.tree, t.expr, b_).ok());
    values.push_back(c.Evaluate().value.Text());
  }
  // UPPER keeps the padding of the 10-byte SKU. The minus before the department marks descending
  // order and is not part of the expression, so the value is 12, not -12.
  EXPECT_EQ(values, (std::vector<std::string>{"O'BRIEN   ", "12"}));
}

TEST_F(ExprEval, BoundProcedureIsCalledOnEveryEvaluation) {
  int calls = 0;
  ASSERT_TRUE(b_.Bind("Counter", [&calls] { return Value::Int(++calls); }));
  CompiledExpr e;
  ASSERT_TRUE(e.Compile("Counter() + Counter", b_).ok());
  // The name calls the procedure with or without parentheses, and each mention is a separate call:
  // 1 + 2 is 3, then 3 + 4 is 7.
  EXPECT_EQ(e.Evaluate().value.Text(), "3");
  EXPECT_EQ(e.Evaluate().value.Text(), "7");
}

TEST_F(ExprEval, ProcedureThatBindsWhileEvaluatedIsSafe) {
  int32_t spare = 0;
  b_.Bind("Binder", [&] {
    // Adding a hundred names can make the table grow while an expression is running. C and the
    // second Binder must still resolve afterwards, giving 1 + 2 + 1. The second evaluation binds
    // the same names again and replaces them.
    for (int i = 0; i < 100; ++i)
      b_.Bind("Extra" + std::to_string(i), AnyRef(&spare, FieldDesc{"", FieldType::Long, 0, 4, 0}));
    return Value::Int(1);
  });
  CompiledExpr e;
  ASSERT_TRUE(e.Compile("Binder + C + Binder", b_).ok());
  EXPECT_EQ(e.Evaluate().value.Text(), "4");
  EXPECT_EQ(e.Evaluate().value.Text(), "4");
}

// Comparisons of fields and literals are read in place; a bound procedure
// yielding the same value goes the general way.  Both must agree.
TEST_F(ExprEval, InPlaceComparisonsAgreeWithTheGeneralOnes) {
  // Each procedure reads the same field as its fast partner at the time of the call, so it follows
  // the SKU changes made in the loop.
  b_.Bind("PSku", [this] { return AnyRef::InRecord(record_.data(), *layout_.Field(1)).Get(); });
  b_.Bind("PDep", [this] { return AnyRef::InRecord(record_.data(), *layout_.Field(2)).Get(); });
  b_.Bind("PQty", [this] { return AnyRef::InRecord(record_.data(), *layout_.Field(3)).Get(); });
  // Chosen to cross the line between numeric and text comparison: plain numbers, a number with
  // leading blanks, an empty text, differing case, and "12x", which only starts like a number.
  const char* skus[] = {"o'brien", "12", "  12", "", "abc", "ABC", "12x"};
  const char* rights[] = {"'o''brien'", "'O''BRIEN'", "12", "'12'", "'12 '", "''", "'abc'", "3.25", "'ABC'"};
  const char* ops[] = {"=", "<>", "<", ">="};
  for (const char* sku : skus) {
    Set("PID:SKU", Value(sku));
    for (const char* right : rights) {
      for (const char* op : ops) {
        for (const auto& [fast, slow] : {std::pair{"SKU", "PSku"}, std::pair{"UPPER(SKU)", "UPPER(PSku)"},
                                         std::pair{"PID:DEPARTMENT", "PDep"}, std::pair{"PID:QTY", "PQty"},
                                         std::pair{"CLIP(SKU)", "CLIP(PSku)"}}) {
          std::string a = std::string(fast) + " " + op + " " + right;
          std::string b = std::string(slow) + " " + op + " " + right;
          EXPECT_EQ(Eval(a), Eval(b)) << a << " with SKU '" << sku << "'";
          // The operands are swapped as well, because with < and >= a shortcut that moves the
          // literal to the other side must also reverse the operator.
          std::string c = std::string(right) + " " + op + " " + fast;
          std::string d = std::string(right) + " " + op + " " + slow;
          EXPECT_EQ(Eval(c), Eval(d)) << c << " with SKU '" << sku << "'";
        }
      }
    }
  }
}

TEST(ExprEvaluate, UsesTheThreadBindings) {
  int32_t total = 41;
  PUSHBIND();
  ASSERT_TRUE(BIND("Total", AnyRef(&total, FieldDesc{"", FieldType::Long, 0, 4, 0})));
  EXPECT_EQ(EVALUATE("Total + 1").value.Text(), "42");
  EXPECT_EQ(ErrorCodeNow(), ErrNone);
  ASSERT_TRUE(POPBIND());
  // The same text now fails, since Total went away with the popped scope.
  EXPECT_EQ(EVALUATE("Total + 1").error, ErrExpression);
  EXPECT_EQ(ErrorCodeNow(), ErrExpression);
}

}  // namespace
}  // namespace rt
