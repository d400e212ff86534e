/*
 * Drives a queue through its single row buffer. Tests fill fields with What(n); Add, AddSorted and
 * Put carry the buffer into a row, and Get and GetByKey carry a row back. Pointer() is the 1-based
 * position that Put and Delete act on, so what those two do depends on the call before them.
 * Refused calls are checked by their return value, by the error code and by the rows, buffer or
 * pointer they must leave as they were.
 */
#include "runtime/data/queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/error_state.h"

namespace rt {
namespace {

// A display-queue-like row: two shown fields, a MARK byte and a long
// position string.
class QueueTest : public ::testing::Test {
 protected:
  static RecordLayout Layout() {
    RecordLayout l;
    l.AddString("Q:NAME", 10);         // 1
    l.AddDecimal("Q:QTY", 7, 2);       // 2
    l.AddByte("Q:MARK");               // 3
    l.AddString("Q:VIEWPOSITION", 1024);  // 4
    return l;
  }
  QueueTest() : q(Layout()) {}

  // Fills the buffer only; no row changes until the queue's own Add, AddSorted or Put runs. The
  // position is built from the name so that a test can tell whose long field came back.
  void Put(const char* name, const char* qty) {
    q.What(1).SetText(name);
    q.What(2).SetText(qty);
    q.What(4).SetText(std::string("pos-") + name);
  }
  // The names of all rows, in order, read in place.
  std::string Names() const {
    std::string out;
    for (long i = 1; i <= q.Records(); ++i) {
      // Reading in place leaves the buffer and Pointer() alone, which Get would not. The cast is
      // harmless because just Text() is called on the reference.
      AnyRef name = WhatField(const_cast<std::byte*>(q.Row(i)), q.Layout(), 1);
      std::string t = name.Text();
      // Names come back padded to 10 characters, so trailing blanks are cut. For an all-blank name
      // the search gives npos, and npos + 1 wraps to 0, leaving an empty name.
      out += (out.empty() ? "" : ",") + t.substr(0, t.find_last_not_of(' ') + 1);
    }
    return out;
  }
  Queue q;
};

TEST_F(QueueTest, FreshBufferIsBlank) {
  EXPECT_EQ(q.What(1).Text(), std::string(10, ' '));
  EXPECT_EQ(q.What(2).Text(), "0");
  EXPECT_EQ(q.Records(), 0);
  EXPECT_EQ(q.Pointer(), 0);
  EXPECT_EQ(q.Who(4), "Q:VIEWPOSITION");
  EXPECT_EQ(q.Who(5), "");
  EXPECT_TRUE(q.What(5).IsNull());
}

TEST_F(QueueTest, AddAtEndAndAtPosition) {
  Put("b", "1");
  ASSERT_TRUE(q.Add());
  Put("d", "2");
  q.Add();
  Put("a", "3");
  // A position inserts before the row now there: "b,d" becomes "a,b,d", and Add(3) below then puts
  // "c" in front of "d".
  ASSERT_TRUE(q.Add(1));
  EXPECT_EQ(q.Pointer(), 1);
  Put("c", "4");
  q.Add(3);
  Put("e", "5");
  q.Add(99);  // past the end appends
  EXPECT_EQ(q.Pointer(), 5);
  EXPECT_EQ(Names(), "a,b,c,d,e");

  EXPECT_FALSE(q.Add(0));
  EXPECT_EQ(ErrorCodeNow(), ErrBadParameter);
  EXPECT_EQ(q.Records(), 5);
}

TEST_F(QueueTest, GetPutDelete) {
  for (const char* n : {"a", "b", "c"}) {
    Put(n, "1");
    q.Add();
  }
  ASSERT_TRUE(q.Get(2));
  EXPECT_EQ(ErrorCodeNow(), ErrNone);
  EXPECT_EQ(q.What(4).Text().substr(0, 5), "pos-b");
  q.What(2).SetText("7.25");
  ASSERT_TRUE(q.Put());
  // Loading row 1 first overwrites the buffer, so the 7.25 read afterwards must come from the
  // stored row.
  q.Get(1);
  q.Get(2);
  EXPECT_EQ(q.What(2).Text(), "7.25");

  // A failed Get leaves the buffer and POINTER alone.
  EXPECT_FALSE(q.Get(4));
  EXPECT_EQ(ErrorCodeNow(), ErrNoMoreRecords);
  EXPECT_FALSE(q.Get(0));
  EXPECT_EQ(q.Pointer(), 2);
  EXPECT_EQ(q.What(2).Text(), "7.25");

  // The failed Gets left the pointer at 2, so this removes "b".
  ASSERT_TRUE(q.Delete());
  EXPECT_EQ(Names(), "a,c");
  q.Get(2);
  ASSERT_TRUE(q.Delete());  // the last row: POINTER now names none
  EXPECT_FALSE(q.Put());
  EXPECT_EQ(ErrorCodeNow(), ErrNoMoreRecords);
  EXPECT_FALSE(q.Delete());
  EXPECT_EQ(Names(), "a");

  q.Free();
  EXPECT_EQ(q.Records(), 0);
  EXPECT_EQ(q.Pointer(), 0);
  EXPECT_FALSE(q.Put());
}

TEST_F(QueueTest, AddSortedKeepsOrderAndArrival) {
  struct Row {
    const char* name;
    const char* qty;
  } rows[] = {{"m", "2"}, {"B", "1"}, {"a", "2"}, {"b", "2"}, {"A", "1"}, {"c", "10"}, {"M", "2"}};
  for (const auto& r : rows) {
    Put(r.name, r.qty);
    // Quantities compare as numbers, so 10 sorts ahead of 2 in descending order, where text order
    // would put it last.
    ASSERT_TRUE(q.AddSorted({{2, true}, {1, false, true}}));  // qty desc, name nocase
  }
  EXPECT_EQ(Names(), "c,a,b,m,M,A,B");  // "m" and "M" are equal: arrival order
  EXPECT_EQ(q.Pointer(), 5);             // "M" went in after its equal

  EXPECT_FALSE(q.AddSorted({{9}}));
  EXPECT_EQ(ErrorCodeNow(), ErrBadParameter);
  EXPECT_FALSE(q.AddSorted({}));
  EXPECT_EQ(q.Records(), 7);
}

TEST_F(QueueTest, SortIsStable) {
  for (const char* n : {"b1", "a1", "B2", "a2", "b3"}) {
    Put(n, "0");
    // Cutting the name to one letter makes equal keys, so the digit in the position field shows
    // whether equal rows kept their order.
    q.What(1).SetText(std::string(1, n[0]));  // name is the key
    q.What(4).SetText(n);                     // position tells rows apart
    q.Add();
  }
  ASSERT_TRUE(q.Sort({{1, false, true}}));
  std::string order;
  for (long i = 1; i <= q.Records(); ++i) {
    q.Get(i);
    order += q.What(4).Text().substr(0, 2) + " ";
  }
  EXPECT_EQ(order, "a1 a2 b1 B2 b3 ");
  ASSERT_TRUE(q.Sort({{1}}));  // case matters: "B" before "a"
  q.Get(1);
  EXPECT_EQ(q.What(4).Text().substr(0, 2), "B2");
  EXPECT_FALSE(q.Sort({{0}}));
}

TEST_F(QueueTest, GetByKey) {
  for (const char* n : {"x", "Apple", "y", "apple"}) {
    Put(n, "3");
    q.Add();
  }
  q.What(1).SetText("APPLE");
  q.What(2).SetText("3.00");
  // The values sought are taken from the buffer. 3.00 equals the stored 3, and "Apple" in row 2 is
  // found before "apple" in row 4.
  ASSERT_TRUE(q.GetByKey({{1, false, true}, {2}}));
  EXPECT_EQ(q.Pointer(), 2);
  EXPECT_EQ(q.What(1).Text().substr(0, 5), "Apple");  // the row was copied in

  q.What(1).SetText("APPLE");
  EXPECT_FALSE(q.GetByKey({{1}}));  // with case, no row matches
  EXPECT_EQ(ErrorCodeNow(), ErrNoRecord);
  EXPECT_EQ(q.Pointer(), 2);
  EXPECT_EQ(q.What(1).Text().substr(0, 5), "APPLE");
}

TEST_F(QueueTest, ManyRows) {
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    // 7919 and 20000 share no factor, so the names run through 0 to 19999 once each in scattered
    // order. Each quantity occurs 200 times, which leaves the second key to decide.
    q.What(1).SetNumber(Decimal::FromInt((i * 7919) % n));
    q.What(2).SetNumber(Decimal::FromInt(i % 100));
    q.AddSorted({{2}, {1}});
  }
  ASSERT_EQ(q.Records(), n);
  q.Get(1);
  std::string prevName = q.What(1).Text();
  Decimal prevQty = q.What(2).Number();
  for (long i = 2; i <= n; ++i) {
    q.Get(i);
    Decimal qty = q.What(2).Number();
    ASSERT_TRUE(prevQty < qty || (prevQty == qty && prevName <= q.What(1).Text())) << i;
    prevQty = qty;
    prevName = q.What(1).Text();
  }
}

}  // namespace
}  // namespace rt
