// Field pair lists compare and copy across types with the runtime's rules.
#include "data/field_pair_list.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

// A free-standing variable of any type.
struct Var {
  // The reference points into the byte vector, so the bytes must be sized first and never resized
  // afterwards. Clear then gives the raw zero bytes the blank value of the type, which is spaces
  // for a string.
  Var(rt::FieldType type, uint32_t size, uint8_t places = 0) : bytes(size) {
    rt::FieldDesc d;
    d.type = type;
    d.size = size;
    d.places = places;
    ref = rt::AnyRef(bytes.data(), d);
    ref.Clear();
  }
  std::vector<std::byte> bytes;
  rt::AnyRef ref;
};

// With no pairs there is nothing that could differ, so each comparison is true.
TEST(FieldPairList, AnEmptyListIsEqualAndCopiesDoNothing) {
  BufferedFieldPairList l;
  l.Setup();
  EXPECT_TRUE(l.LeftEqualsRight());
  EXPECT_TRUE(l.LeftEqualsBuffer());
  EXPECT_TRUE(l.RightEqualsBuffer());
  l.SetLeftFromRight();
  l.SetBufferFromLeft();
  l.BlankLeft();
  EXPECT_EQ(l.Count(), 0u);
}

TEST(FieldPairList, PairsCompareAndCopyAcrossTypes) {
  Var qty(rt::FieldType::Decimal, 4, 2), count(rt::FieldType::Long, 4);
  Var code(rt::FieldType::String, 6), text(rt::FieldType::String, 10);
  FieldPairList l;
  l.Setup();
  // The list keeps references to the variables, not their values: everything set below is seen by
  // the pairs already appended.
  l.AppendPair(qty.ref, count.ref);
  l.AppendPair(code.ref, text.ref);
  qty.ref.SetText("12");
  count.ref.SetText("12");
  code.ref.SetText("AB");
  text.ref.SetText("AB");  // trailing blanks do not count
  EXPECT_TRUE(l.AllEqual());
  text.ref.SetText("ab");
  EXPECT_FALSE(l.LeftEqualsRight());
  // Copying pads to the size of the target, so the two letters of the 6-byte code fill all 10
  // bytes of the text.
  l.SetRightFromLeft();
  EXPECT_EQ(text.ref.Text(), "AB        ");
  qty.ref.SetText("7.5");
  l.SetRightFromLeft();
  EXPECT_EQ(count.ref.Text(), "7");  // truncated into the LONG
  l.BlankRight();
  EXPECT_EQ(count.ref.Text(), "0");
  EXPECT_EQ(text.ref.Text(), std::string(10, ' '));
  // Both sides go through the blank of their own type: the LONG's 0 arrives in the decimal as 0
  // and replaces the 7.5.
  l.SetLeftFromRight();
  EXPECT_EQ(qty.ref.Text(), "0");
  l.Setup();  // set up again: empty
  EXPECT_EQ(l.Count(), 0u);
  l.Shutdown();
  // A second Shutdown has to be harmless.
  l.Shutdown();
}

// The buffer is a third value beside left and right, and it changes only when asked. It takes 3
// from the parent and keeps it while the parent moves to 4, then hands 3 back to both sides.
TEST(BufferedFieldPairList, TheSavedValueStartsBlankAndRemembersOnRequest) {
  Var parent(rt::FieldType::Short, 2), child(rt::FieldType::Long, 4);
  child.ref.SetText("5");
  BufferedFieldPairList l;
  l.Setup();
  l.AppendPair(parent.ref, child.ref);
  EXPECT_EQ(child.ref.Text(), "5");
  EXPECT_FALSE(l.RightEqualsBuffer());  // the saved value is the blank of child's type
  parent.ref.SetText("3");
  l.SetBufferFromLeft();
  EXPECT_TRUE(l.LeftEqualsBuffer());
  parent.ref.SetText("4");
  EXPECT_FALSE(l.LeftEqualsBuffer());
  l.SetRightFromBuffer();
  EXPECT_EQ(child.ref.Text(), "3");
  l.SetLeftFromBuffer();
  EXPECT_TRUE(l.LeftEqualsBuffer());
  EXPECT_EQ(parent.ref.Text(), "3");
  child.ref.SetText("9");
  // Saving from the right replaces the 3 by 9, so the parent, still at 3, no longer matches.
  l.SetBufferFromRight();
  EXPECT_TRUE(l.RightEqualsBuffer());
  EXPECT_FALSE(l.LeftEqualsBuffer());
}

}  // namespace
}  // namespace kit
