/*
 * Checks the scoped table that maps expression names to variables. Tests bind locals or record
 * buffers by address, then look names up regardless of case, the innermost scope winning. The
 * table refers to the caller's storage, so that storage has to outlive the scope in which it is
 * bound. The last test goes through the per-thread table and pops what it pushes, which keeps its
 * names out of later tests on the same thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/core/error_state.h"
#include "runtime/data/expr/bindings.h"
#include "runtime/data/expr/evaluator.h"

namespace rt {
namespace {

// Describes a 4-byte LONG at offset 0, matching the int32_t variables bound below.
FieldDesc LongVar() { return FieldDesc{"", FieldType::Long, 0, 4, 0}; }

// The marker text keeps an unbound name distinct from one bound to an empty value.
std::string ValueOf(const Bindings& b, const char* name) {
  const Binding* found = b.Find(name);
  return found ? found->ref.Get().Text() : "<unbound>";
}

TEST(ExprBindings, InnerScopesHideOuterOnesUntilPopped) {
  int32_t outer = 1, inner = 2, other = 3;
  Bindings b;
  b.Bind("X", AnyRef(&outer, LongVar()));
  b.Push();
  b.Bind("x", AnyRef(&inner, LongVar()));
  b.Bind("Y", AnyRef(&other, LongVar()));
  b.Push();  // an empty scope pops cleanly too
  // Depth counts pushed scopes; the base scope holding the first X is not included.
  EXPECT_EQ(b.Depth(), 2);
  EXPECT_EQ(ValueOf(b, "X"), "2");
  EXPECT_TRUE(b.Pop());
  EXPECT_EQ(ValueOf(b, "X"), "2");
  EXPECT_TRUE(b.Pop());
  EXPECT_EQ(ValueOf(b, "X"), "1");
  EXPECT_EQ(ValueOf(b, "Y"), "<unbound>");
  EXPECT_FALSE(b.Pop());  // no open scope: nothing is dropped
  EXPECT_EQ(ValueOf(b, "X"), "1");
}

TEST(ExprBindings, RebindingInTheSameScopeReplaces) {
  int32_t first = 1, second = 2;
  Bindings b;
  b.Push();
  b.Bind("X", AnyRef(&first, LongVar()));
  b.Bind("X", AnyRef(&second, LongVar()));
  EXPECT_EQ(ValueOf(b, "X"), "2");
  b.Pop();  // one Pop removes it: it was bound once, not stacked
  EXPECT_EQ(ValueOf(b, "X"), "<unbound>");
}

TEST(ExprBindings, RefusesMalformedNamesAndNullTargets) {
  int32_t v = 0;
  Bindings b;
  for (const char* name : {"", "1abc", "a b", "a-b", "'x'"})
    EXPECT_FALSE(b.Bind(name, AnyRef(&v, LongVar()))) << name;
  EXPECT_FALSE(b.Bind("Null", AnyRef()));
  // An empty std::function is refused when bound, so it cannot fail later in the middle of an
  // evaluation.
  EXPECT_FALSE(b.Bind("NoProc", std::function<Value()>()));
  EXPECT_TRUE(b.Bind("_ok:Name9", AnyRef(&v, LongVar())));

  // Unlike the member Bind calls above, which are checked by return value, this call is also
  // expected to set the thread's error code.
  EXPECT_FALSE(BIND("bad name", AnyRef(&v, LongVar())));
  EXPECT_EQ(ErrorCodeNow(), ErrBadParameter);
}

TEST(ExprBindings, RecordGroupBindsEveryFieldByLabelAndBareLabel) {
  RecordLayout layout;
  layout.AddString("PID:SKU", 4);
  layout.AddShort("PID:DEPARTMENT");
  std::vector<std::byte> record(layout.Size());
  AnyRef::InRecord(record.data(), *layout.Field(1)).Set(Value("AB"));
  AnyRef::InRecord(record.data(), *layout.Field(2)).Set(Value::Int(7));

  Bindings b;
  b.Push();
  ASSERT_TRUE(b.BindGroup(layout, record.data()));
  // The STRING field is 4 bytes wide, so "AB" reads back padded with two blanks.
  EXPECT_EQ(ValueOf(b, "pid:sku"), "AB  ");
  EXPECT_EQ(ValueOf(b, "SKU"), "AB  ");
  EXPECT_EQ(ValueOf(b, "Department"), "7");
  // The binding points into the record itself, not at a copy; the first field starts at offset 0.
  EXPECT_EQ(b.Find("SKU")->ref.Data(), record.data());

  // Binding a second buffer of the same layout (a counted open binds
  // again) points every name at the new buffer.
  std::vector<std::byte> other(layout.Size());
  AnyRef::InRecord(other.data(), *layout.Field(1)).Set(Value("ZZ"));
  ASSERT_TRUE(b.BindGroup(layout, other.data()));
  EXPECT_EQ(ValueOf(b, "PID:SKU"), "ZZ  ");
  // Both BindGroup calls were made in one scope and the second replaced the first, so a single Pop
  // removes every name.
  b.Pop();
  EXPECT_EQ(b.Find("SKU"), nullptr);

  EXPECT_FALSE(b.BindGroup(layout, nullptr));
  EXPECT_FALSE(b.BindGroup(RecordLayout(), record.data()));
}

TEST(ExprBindings, EachThreadHasItsOwnTable) {
  int32_t mine = 1;
  PUSHBIND();
  BIND("Shared", AnyRef(&mine, LongVar()));

  std::string seenOnOther, ownOnOther;
  std::thread t([&] {
    // This lookup must come before the thread binds its own "Shared", or it would not show that
    // the main thread's name is invisible here.
    seenOnOther = EVALUATE("Shared").ok() ? "visible" : "unbound";
    int32_t theirs = 2;
    PUSHBIND();
    BIND("Shared", AnyRef(&theirs, LongVar()));
    ownOnOther = EVALUATE("Shared").value.Text();
    POPBIND();
  });
  t.join();
  EXPECT_EQ(seenOnOther, "unbound");
  EXPECT_EQ(ownOnOther, "2");
  EXPECT_EQ(EVALUATE("Shared").value.Text(), "1");
  POPBIND();
}

}  // namespace
}  // namespace rt
