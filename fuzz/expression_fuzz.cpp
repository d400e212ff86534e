// Input: a mode byte, then text.  Mode 0: an expression, parsed and
// evaluated against a small bound record; 1: an order text; 2: a regular
// expression, a newline, then the text it searches.  Checks that every
// failure is reported as such and that quoting round-trips.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/error_state.h"
#include "runtime/data/expr/evaluator.h"
#include "runtime/data/expr/quote.h"
#include "runtime/data/expr/regex.h"
#include "runtime/data/record_layout.h"

namespace {

// The record and names that expressions run against. record and c must stay where they are once
// bound, since the bindings are built from their addresses.
struct Fixture {
  rt::RecordLayout layout;
  std::vector<std::byte> record;
  rt::Bindings bindings;
  int32_t c = 2;

  Fixture() {
    layout.AddString("PID:SKU", 20);
    layout.AddLong("PID:DEPARTMENT");
    layout.AddDecimal("PID:COST", 11, 2);
    // Sized after the last Add, when the layout has its full size, and before data() is taken,
    // since a later resize could move the bytes. Nothing sets PID:COST, so its bytes stay zero.
    record.resize(layout.Size());
    rt::AnyRef::InRecord(record.data(), *layout.Field(1)).Set(rt::Value("O'BRIEN"));
    rt::AnyRef::InRecord(record.data(), *layout.Field(2)).Set(rt::Value::Int(12));
    bindings.BindGroup(layout, record.data());
    bindings.Bind("C", rt::AnyRef(&c, rt::FieldDesc{"", rt::FieldType::Long, 0, 4, 0}));
    bindings.Bind("Proc", [] { return rt::Value("p"); });
  }
};

void CheckError(int error, int column, const std::string& message) {
  if (error == 0) return;
  if (error != rt::ErrExpression || column < 1) __builtin_trap();
  // rfind from position 0 can match only at the start, so this is a prefix test.
  if (message.rfind("Expression error at column ", 0) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  if (size == 0) return 0;
  // Every byte value gives a mode; the characters '0', '1' and '2' (48, 49, 50) give 0, 1 and 2.
  const int mode = data[0] % 3;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);

  if (mode == 0) {
    rt::ExprParse p = rt::ParseExpression(in);
    if (p.ok() != (p.tree != nullptr)) __builtin_trap();
    CheckError(p.error, p.column, p.message);
    rt::CompiledExpr c;
    rt::EvalResult r = c.Compile(in, f.bindings);
    if (r.ok()) {
      r = c.Evaluate();
      c.Test();
    }
    // r holds Compile's result, or Evaluate's when compiling succeeded, so one test covers both.
    if (!r.ok() && r.error != rt::ErrExpression) __builtin_trap();
    if (rt::UNQUOTE(rt::QUOTE(in)) != in) __builtin_trap();
  } else if (mode == 1) {
    rt::OrderParse p = rt::ParseOrder(in);
    CheckError(p.error, p.column, p.message);
    // A failed parse must leave no terms, so the loop below has work only for an order that
    // parsed.
    if (!p.ok() && !p.terms.empty()) __builtin_trap();
    for (const rt::OrderTerm& t : p.terms) {
      rt::CompiledExpr c;
      if (c.Compile(p.tree, t.expr, f.bindings).ok()) c.Evaluate();
    }
  } else {
    const size_t nl = in.find('\n');
    // Without a newline nl is npos: the whole input becomes the pattern and the text is empty.
    std::string_view pattern = in.substr(0, nl);
    std::string_view text = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    for (bool noCase : {false, true}) {
      rt::RegexMatch m = rt::RegexFind(pattern, text, 1, noCase);
      if (m.error != 0 && m.error != rt::ErrBadParameter) __builtin_trap();
      // Positions count from 1, and 0 means no match. In "abc" an empty match at the end has
      // position 4 and length 0: 4 is the highest allowed, and 4 - 1 + 0 = 3 stays within the
      // text.
      if (m.position < 0 || static_cast<size_t>(m.position) > text.size() + 1) __builtin_trap();
      if (m.position > 0 && static_cast<size_t>(m.position - 1 + m.length) > text.size())
        __builtin_trap();
      // Without ^ a search that starts where the match starts finds it again.
      if (m.position > 0 && pattern.find('^') == std::string_view::npos) {
        rt::RegexMatch again = rt::RegexFind(pattern, text, m.position, noCase);
        if (again.position != m.position || again.length != m.length) __builtin_trap();
      }
    }
    const std::string literal = rt::RegexEscape(text);
    if (literal.size() <= rt::kMaxRegexPattern && rt::RegexSearch(literal, text) != 1)
      __builtin_trap();
  }
  return 0;
}
