// Declarations, opening, reading and writing keyed files.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/storage/bulk_load.h"
#include "runtime/storage/properties.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

// Takes off the spaces at the end, so fixed-width fields can be compared with the short texts the
// tests put in. An unused field, all spaces, gives an empty string.
std::string Clip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Collects one field from where the file now stands to its end, or back to its start, so the
// caller has to place the read with Set, SetFromRecord or Reset first. The read must end with
// ErrNoMoreRecords; otherwise a read that failed halfway would look like a short but good list.
std::vector<std::string> ReadAll(File& f, bool forward, int field) {
  std::vector<std::string> out;
  while ((forward ? f.Next() : f.Previous()) == 0) out.push_back(Clip(f.Field(field).Text()));
  EXPECT_EQ(ErrorCodeNow(), ErrNoMoreRecords);
  return out;
}

using FileTest = StorageTest;

TEST_F(FileTest, DeclarationAnswersItsProperties) {
  auto d = InventoryDecl();
  EXPECT_EQ(d->Property(PropName), "PIDetail");
  EXPECT_EQ(d->Property(PropFieldCount), "14");
  EXPECT_EQ(d->Property(PropFieldLabel, kSku), "PID:SKU");
  EXPECT_EQ(d->Property(PropBlobCount), "0");
  EXPECT_EQ(d->Property(PropFileThreaded), "1");
  EXPECT_EQ(d->Property(PropSqlDriver), "1");
  EXPECT_EQ(d->KeyProperty(kSortKey, PropKeyPrimary), "1");
  // A property that is off answers an empty string, not "0". The checks for a key without
  // duplicates, a descending component and a driver without SQL rely on this.
  EXPECT_EQ(d->KeyProperty(kSortKey, PropKeyDuplicates), "");
  EXPECT_EQ(d->KeyProperty(kSkuKey, PropKeyDuplicates), "1");
  EXPECT_EQ(d->KeyProperty(kSkuKey, PropKeyNoCase), "1");
  EXPECT_EQ(d->KeyProperty(kSkuKey, PropKeyComponents), "1");
  // Components are counted from 1, and the answer is the field's number in the record as text, not
  // its label.
  EXPECT_EQ(d->KeyProperty(kSkuKey, PropComponentField, 1), std::to_string(kSku));
  EXPECT_EQ(d->KeyProperty(kSkuKey, PropComponentAscending, 1), "1");
  EXPECT_EQ(d->KeyProperty(kSkuKey, PropName), "PID:PISKUKEY");
  auto m = MixedDecl();
  EXPECT_EQ(m->KeyProperty(kGroupNameKey, PropComponentAscending, 2), "");
  EXPECT_EQ(m->Property(PropBlobCount), "1");
  // The record property hands out the raw buffer, whose length has to be exactly the size of the
  // layout. AddBatch below takes records in this form.
  EXPECT_EQ(m->Instance().Property(PropFileRecord).size(), m->Layout().Size());
  FileDecl log("Log", "LOG", "x.log", InventoryLayout(), DriverKind::Text);
  EXPECT_EQ(log.Property(PropSqlDriver), "");
}

TEST_F(FileTest, EachThreadHasItsOwnInstanceAndBuffer) {
  auto d = InventoryDecl();
  File* mine = &d->Instance();
  // Asking twice on one thread gives the same object, so the text set next is still there for
  // later calls on this thread.
  EXPECT_EQ(mine, &d->Instance());
  mine->Field(kSku).SetText("MAIN");
  File* other = nullptr;
  std::string otherSku;
  std::thread([&] {
    // The new thread gets another File whose buffer starts blank, although "MAIN" is in ours.
    // Outside the thread its pointer is only compared, not followed, since the instance may have
    // ended with the thread.
    other = &d->Instance();
    otherSku = Clip(other->Field(kSku).Text());
  }).join();
  EXPECT_NE(other, mine);
  EXPECT_EQ(otherSku, "");
}

TEST_F(FileTest, OpenCodes) {
  auto d = InventoryDecl();
  File& f = d->Instance();
  EXPECT_EQ(f.Next(), ErrFileNotOpen);
  // The steps run in order: a read before opening, an open before the file exists, then Create.
  // Create does not open the file, or the Open after it would answer ErrAlreadyOpen.
  EXPECT_EQ(f.Open(), ErrNotFound);
  EXPECT_NE(FileErrorTextNow().find(Where("PIDETAIL")), std::string::npos) << FileErrorTextNow();
  EXPECT_EQ(FileExists("PIDETAIL.sqlite"), false);
  EXPECT_EQ(f.Create(), 0) << FileErrorTextNow();
  // On the server the data is no file in the folder, so the local file is expected only with
  // SQLite.
  EXPECT_EQ(FileExists("PIDETAIL.sqlite"), !OnPostgres());
  EXPECT_EQ(f.Open(0x42), 0) << FileErrorTextNow();
  EXPECT_EQ(f.Open(0x42), ErrAlreadyOpen);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Set(), 0);
  // Positioning in an empty file succeeds; it is the first read that reports there is nothing.
  EXPECT_EQ(f.Next(), ErrNoMoreRecords);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Close(), ErrFileNotOpen);
}

TEST_F(FileTest, SharingBitsOfTheOpenMode) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  f.Close();
  // Each case holds the file in one mode and tries to open it in another from a second thread. The
  // pair 0x12 and 0x42 is tried both ways round: the later one is refused whether it is the holder
  // or the newcomer that shuts others out.
  struct Case { int mine, theirs, code; };
  const Case cases[] = {
      {0x42, 0x42, 0}, {0x40, 0x42, 0}, {0x12, 0x42, ErrFileInUse},
      {0x42, 0x12, ErrFileInUse}, {0x22, 0x40, ErrFileInUse}, {0x12, 0x10, ErrFileInUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mine) + " then " + std::to_string(c.theirs));
    ASSERT_EQ(f.Open(c.mine), 0) << FileErrorTextNow();
    int code = -1;
    std::thread([&] {
      File& other = d->Instance();
      code = other.Open(c.theirs);
    }).join();
    EXPECT_EQ(code, c.code);
    // Closed before the next case, as opening a file this instance already has open would answer
    // ErrAlreadyOpen and hide the sharing result.
    f.Close();
  }
}

// A thread that ends with the file open leaves no hold on it behind: on the
// server its sharing lock is the session's, which outlives the thread
// unless it is given back as the thread ends.
TEST_F(FileTest, AThreadEndingWithTheFileOpenLeavesItFree) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  f.Close();
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int theirs = -1;
    // The thread opens the file and ends without closing it. Its thread-local objects are
    // destroyed before join returns, so the hold should be gone by the next line.
    std::thread([&] { theirs = d->Instance().Open(OpenReadWrite | DenyNone); }).join();
    ASSERT_EQ(theirs, 0) << FileErrorTextNow();
    // DenyAll is granted only while nobody else has the file open, so one hold left over from any
    // round makes this fail.
    ASSERT_EQ(f.Open(OpenReadWrite | DenyAll), 0) << FileErrorTextNow();
    f.Close();
  }
}

TEST_F(FileTest, DuplicateKeyIsRefusedAndNamed) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "A");
  AddItem(f, 2, "a");  // same SKU in another case: that key allows duplicates
  f.Clear();
  f.Field(kSort).SetText("1");
  EXPECT_EQ(f.Add(), ErrDuplicateKey);
  EXPECT_NE(FileErrorTextNow().find("PID:PISORTKEY"), std::string::npos) << FileErrorTextNow();
  // With a key, Duplicate asks about that key; without one, it asks about the record as a whole.
  // The refused record is still in the buffer, so both find its number 1 taken, and changing the
  // number to 3 clears the answer.
  EXPECT_TRUE(f.Duplicate(kSortKey));
  EXPECT_TRUE(f.Duplicate());
  f.Field(kSort).SetText("3");
  EXPECT_FALSE(f.Duplicate());
  // Set without a key reads in file order, and two records show that the refused one left nothing
  // behind.
  f.Set();
  EXPECT_EQ(ReadAll(f, true, kSku), (std::vector<std::string>{"A", "a"}));
}

// A numbered add takes one past the highest stored value with the add; a
// refused one leaves the number it tried in the buffer (the caller asks
// whether another station took it) and adds nothing.
TEST_F(FileTest, NumberedAddTakesTheHighestPlusOneAndShowsTheNumberTried) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  ASSERT_TRUE(f.NumbersOnAdd());
  f.Clear();
  f.Field(kSku).SetText("FIRST");
  // In an empty file there is no highest value, and numbering starts at 1.
  ASSERT_EQ(f.AddNumbered(kSort), 0) << FileErrorTextNow();
  EXPECT_EQ(f.Field(kSort).Text(), "1");
  // Added as 7 and then 3, so the ways of counting come apart: one past the highest gives 8, while
  // one past the last added, or past the number of records, would give 4.
  AddItem(f, 7, "SEVEN");
  AddItem(f, 3, "THREE");
  f.Clear();
  f.Field(kSku).SetText("NEXT");
  ASSERT_EQ(f.AddNumbered(kSort), 0) << FileErrorTextNow();
  EXPECT_EQ(f.Field(kSort).Text(), "8");
  f.Set(kSortKey);
  EXPECT_EQ(ReadAll(f, true, kSku), (std::vector<std::string>{"FIRST", "THREE", "SEVEN", "NEXT"}));
  // A decimal's stored form is not its value: not numbered, nothing added.
  f.Clear();
  f.Field(kSort).SetText("20");
  EXPECT_EQ(f.AddNumbered(kNewOnHand), ErrNotSupported);
  f.Set(kSortKey);
  // Still the four records from before, so the refused call did not add one with the 20 from the
  // buffer either.
  EXPECT_EQ(ReadAll(f, true, kSku).size(), 4u);

  auto m = MixedDecl();
  File& mix = Ready(*m);
  mix.Clear();
  mix.Field(kName).SetText("TAKEN");
  mix.Field(kGroup).SetText("4");
  ASSERT_EQ(mix.Add(), 0);
  mix.Clear();
  mix.Field(kName).SetText("TAKEN");  // its unique key refuses the record
  // The number tried is 4 + 1 = 5, which is free; the name is what the file refuses. The 5 stays
  // in the buffer even so.
  EXPECT_EQ(mix.AddNumbered(kGroup), ErrDuplicateKey);
  EXPECT_EQ(mix.Field(kGroup).Text(), "5");
  mix.Set();
  EXPECT_EQ(ReadAll(mix, true, kName), (std::vector<std::string>{"TAKEN"}));
}

TEST_F(FileTest, GetByKeyAndPosition) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  for (int i = 1; i <= 5; ++i) AddItem(f, i * 10, "SKU" + std::to_string(i));
  f.Clear();
  // Records 10 to 50 carry SKU1 to SKU5, so the lower-case text has to find SKU3, which is number
  // 30.
  f.Field(kSku).SetText("sku3");  // no-case key
  ASSERT_EQ(f.Get(kSkuKey), 0) << FileErrorTextNow();
  EXPECT_EQ(f.Field(kSort).Text(), "30");
  std::string pos = f.Position(kSkuKey);
  EXPECT_LE(pos.size(), 1024u);
  f.Clear();
  f.Field(kSku).SetText("nothing");
  // A Get that finds nothing must not spoil a position taken earlier: the GetAt that follows still
  // brings record 30.
  EXPECT_EQ(f.Get(kSkuKey), ErrNoRecord);
  ASSERT_EQ(f.GetAt(pos), 0);
  EXPECT_EQ(f.Field(kSort).Text(), "30");
  ASSERT_EQ(f.Reget(pos + "     "), 0) << "a blank-padded position works as it is";
  EXPECT_EQ(f.Position(kSkuKey), pos);
  // Text that is no position at all is a bad parameter, which callers can tell from a position
  // whose record is gone.
  EXPECT_EQ(f.GetAt("garbage"), ErrBadParameter);
}

// Reads the mixed file in both directions along each key.
TEST_F(FileTest, NavigatesAcrossDuplicatesDescendingAndNoCaseParts) {
  auto d = MixedDecl();
  File& f = Ready(*d);
  struct Row { const char* name; int group; };
  // The rows go in unsorted, and "b" and "B" are in different groups. Matching the expected lists
  // therefore depends on the key order and not on the order of adding.
  for (Row r : {Row{"b", 2}, {"a", 1}, {"c", 1}, {"B", 1}, {"a2", 2}, {"d", 2}}) {
    f.Clear();
    f.Field(kName).SetText(r.name);
    f.Field(kGroup).SetText(std::to_string(r.group));
    ASSERT_EQ(f.Add(), 0) << FileErrorTextNow();
  }
  // group ascending, name descending (case-sensitive: "a" > "B").
  std::vector<std::string> byGroup = {"c", "a", "B", "d", "b", "a2"};
  // Group 1 comes first with c, a, B, then group 2 with d, b, a2: names run downwards, and
  // capitals sort below small letters.
  f.Set(kGroupNameKey);
  EXPECT_EQ(ReadAll(f, true, kName), byGroup);
  // The read before has run to the end, so Set is called again. Reading backwards then starts from
  // the last row and gives the exact mirror.
  f.Set(kGroupNameKey);
  EXPECT_EQ(ReadAll(f, false, kName), std::vector<std::string>(byGroup.rbegin(), byGroup.rend()));
  // Start inside the key: group 2 and names at or below "c".
  auto at = [&] {
    f.Clear();
    f.Field(kGroup).SetText("2");
    f.Field(kName).SetText("c");
  };
  at();
  f.SetFromRecord(kGroupNameKey);
  // Names descend within the group, so "d" lies before the starting point and is passed over. No
  // row is named "c" in group 2, and the read starts at the next one, "b".
  EXPECT_EQ(ReadAll(f, true, kName), (std::vector<std::string>{"b", "a2"}));
  at();
  f.SetFromRecord(kGroupNameKey);
  // Backwards from the same point comes "d" first, then group 1 from its end: B, a, c.
  EXPECT_EQ(ReadAll(f, false, kName), (std::vector<std::string>{"d", "B", "a", "c"}));
  // Only the first component: the whole of group 2.
  at();
  // With one component the "c" in the buffer plays no part, and "d" is read as well.
  f.SetFromRecord(kGroupNameKey, 1);
  EXPECT_EQ(ReadAll(f, true, kName), (std::vector<std::string>{"d", "b", "a2"}));
  // Turning round reads back over the rows just read.
  f.Set(kGroupNameKey);
  ASSERT_EQ(f.Next(), 0);
  ASSERT_EQ(f.Next(), 0);
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(Clip(f.Field(kName).Text()), "B");
  // After c, a, B the current row is "B". Turning round gives the one before it, "a", and does not
  // repeat "B" as it would after a Reset.
  ASSERT_EQ(f.Previous(), 0);
  EXPECT_EQ(Clip(f.Field(kName).Text()), "a");
}

TEST_F(FileTest, NoCaseKeyOrdersLettersTogetherAndDuplicatesByEntry) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  int n = 0;
  // The entries are numbered 1 to 6 in this order. Among equal letters the earlier entry comes
  // first: b (1), B (3), b (6).
  for (const char* s : {"b", "A", "B", "a", "c", "b"}) AddItem(f, ++n, s);
  f.Set(kSkuKey);
  EXPECT_EQ(ReadAll(f, true, kSku), (std::vector<std::string>{"A", "a", "b", "B", "b", "c"}));
  f.Set(kSkuKey);
  // Backwards the duplicates are reversed too, so both directions walk the same single order.
  EXPECT_EQ(ReadAll(f, false, kSku), (std::vector<std::string>{"c", "b", "B", "b", "a", "A"}));
}

TEST_F(FileTest, ResetThenNextOrPreviousReadsThatRecordAgain) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  // Odd numbers get X and even ones Y, so the SKU order is 1, 3, 5, 2, 4, 6: two runs of three
  // duplicates in which a position has to tell equal keys apart.
  for (int i = 1; i <= 6; ++i) AddItem(f, i, i % 2 ? "X" : "Y");  // duplicates in the SKU key
  f.Set(kSkuKey);
  std::vector<std::string> positions;
  while (f.Next() == 0) positions.push_back(f.Position(kSkuKey));
  ASSERT_EQ(positions.size(), 6u);
  for (size_t i = 0; i < positions.size(); ++i) {
    // Reset stands at the record without reading it, so the next read gives that same record in
    // whichever direction it goes. That is why Reset is called again before the Previous.
    ASSERT_EQ(f.Reset(kSkuKey, positions[i]), 0);
    ASSERT_EQ(f.Next(), 0);
    EXPECT_EQ(f.Position(kSkuKey), positions[i]) << "the same record gives the same text";
    ASSERT_EQ(f.Reset(kSkuKey, positions[i]), 0);
    ASSERT_EQ(f.Previous(), 0);
    EXPECT_EQ(f.Position(kSkuKey), positions[i]);
    // The second Previous moves on to the neighbour. The first record has none, so it is left out.
    if (i > 0) {
      ASSERT_EQ(f.Previous(), 0);
      EXPECT_EQ(f.Position(kSkuKey), positions[i - 1]);
    }
  }
  // A record deleted since its position was taken: reading goes on next to it.
  ASSERT_EQ(f.GetAt(positions[2]), 0);
  ASSERT_EQ(f.Delete(), 0);
  ASSERT_EQ(f.Reset(kSkuKey, positions[2]), 0);
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(f.Position(kSkuKey), positions[3]);
  // A position of file order works in key order too (the row is looked up).
  ASSERT_EQ(f.GetAt(positions[4]), 0);
  // A position taken without a key says nothing about the SKU order. Reset still has to find the
  // row's place among its duplicates there.
  std::string filePos = f.Position();
  ASSERT_EQ(f.Reset(kSkuKey, filePos), 0);
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(f.Position(kSkuKey), positions[4]);
}

TEST_F(FileTest, ResetInAUniqueOrderReadsThatRecordFirstBothWays) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  // Every SKU is the same while the sort numbers differ, so positions in this order rest on unique
  // key values and there are no duplicates to walk.
  for (int i = 1; i <= 5; ++i) AddItem(f, i * 10, "X");
  f.Set(kSortKey);
  std::vector<std::string> positions;
  while (f.Next() == 0) positions.push_back(f.Position(kSortKey));
  ASSERT_EQ(positions.size(), 5u);
  for (const std::string& pos : positions) {
    ASSERT_EQ(f.Reset(kSortKey, pos), 0);
    ASSERT_EQ(f.Next(), 0);
    EXPECT_EQ(f.Position(kSortKey), pos);
    ASSERT_EQ(f.Reset(kSortKey, pos), 0);
    ASSERT_EQ(f.Previous(), 0);
    EXPECT_EQ(f.Position(kSortKey), pos);
  }
}

TEST_F(FileTest, LongKeyValuesStillGiveShortPositions) {
  RecordLayout l;
  l.AddString("L:NAME", 900);
  FileDecl d("Long", "L", "LONGKEY", std::move(l));
  d.AddKey({"L:NAMEKEY", {{1, true}}, false, true, false});
  File& f = Ready(d);
  for (char c : {'a', 'b', 'c'}) {
    // The three values differ only in their first character, and each fills the field's 900
    // characters. Written out in full, one would be far above the 1024 that a position may take.
    f.Field(1).SetText(std::string(1, c) + std::string(899, '~'));  // escaped, 2700 characters
    ASSERT_EQ(f.Add(), 0);
  }
  f.Set(1);
  ASSERT_EQ(f.Next(), 0);
  ASSERT_EQ(f.Next(), 0);
  std::string pos = f.Position(1);
  EXPECT_LE(pos.size(), 1024u);
  // Moves on to "c" first, so that finding "b" again has to be the work of the Reset.
  ASSERT_EQ(f.Next(), 0);
  ASSERT_EQ(f.Reset(1, pos), 0);
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(f.Field(1).Text()[0], 'b');
  EXPECT_EQ(f.Position(1), pos);
}

// Texts that would break a statement built by pasting stay plain data.
TEST_F(FileTest, HostileTextIsStoredOrderedAndComparedAsData) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  // The list mixes quotes, pattern characters, pieces of statements and bytes that are not valid
  // UTF-8. None may change how a record is looked up or be altered in storage.
  std::vector<std::string> texts = {"O'Brien", "100%", "';DROP TABLE t--", "a\"b", "%_",
                                    "\xC3\xA9t\xE9", "\xFF\xFE", "SELECT", "x;y~z"};
  for (size_t i = 0; i < texts.size(); ++i) AddItem(f, static_cast<int>(i + 1), texts[i]);
  for (size_t i = 0; i < texts.size(); ++i) {
    f.Clear();
    f.Field(kSku).SetText(texts[i]);
    ASSERT_EQ(f.Get(kSkuKey), 0) << texts[i];
    // Each text was stored with its index plus one, so the number shows that the Get found its own
    // record. Read as a pattern, "%_" could match others.
    EXPECT_EQ(f.Field(kSort).Text(), std::to_string(i + 1));
    std::string pos = f.Position(kSkuKey);
    // A position holds no blanks even when the key value does, so padding after it can be told
    // from the position itself.
    EXPECT_EQ(pos.find(' '), std::string::npos);
    ASSERT_EQ(f.Reset(kSkuKey, pos), 0);
    ASSERT_EQ(f.Next(), 0);
    EXPECT_EQ(Clip(f.Field(kSku).Text()), texts[i]);
  }
  f.Set(kSkuKey);
  auto read = ReadAll(f, true, kSku);
  ASSERT_EQ(read.size(), texts.size());
  for (size_t i = 1; i < read.size(); ++i) {
    Value a(read[i - 1]), b(read[i]);
    // The order the driver reads in has to agree with the program's own comparison. Equal
    // neighbours are allowed, so the check is for not greater.
    EXPECT_LE(CompareValues(a, b, true), 0) << read[i - 1] << " before " << read[i];
  }
}

TEST_F(FileTest, PutAndDeleteChangeTheCurrentRecord) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "ONE");
  AddItem(f, 2, "TWO");
  EXPECT_EQ(f.Put(), 0) << "the record just added is current";
  f.Clear();
  f.Field(kSort).SetText("1");
  ASSERT_EQ(f.Get(kSortKey), 0);
  f.Field(kSku).SetText("UNO");
  f.Field(kCost).SetText("1234567890.125");
  ASSERT_EQ(f.Put(), 0) << FileErrorTextNow();
  f.Field(kSort).SetText("2");
  // Number 2 belongs to the other record, so the change is refused and the first record keeps its
  // number and values.
  EXPECT_EQ(f.Put(), ErrDuplicateKey);
  f.Clear();
  f.Field(kSku).SetText("uno");
  ASSERT_EQ(f.Get(kSkuKey), 0);
  // Thirteen digits, three of them after the point, come back exactly as they were set.
  EXPECT_EQ(f.Field(kCost).Text(), "1234567890.125");
  ASSERT_EQ(f.Delete(), 0);
  // After a Delete there is no current record. A second one is refused and does not fall on the
  // next record.
  EXPECT_EQ(f.Delete(), ErrNoMoreRecords);
  EXPECT_EQ(f.Get(kSkuKey), ErrNoRecord);
}

TEST_F(FileTest, StateNullsBlobsAndNoMemo) {
  auto d = MixedDecl();
  File& f = Ready(*d);
  for (const char* n : {"a", "b", "c"}) {
    f.Clear();
    f.Field(kName).SetText(n);
    f.SetBlob(1, std::string("memo of ") + n);
    // Set before the Add, so the marks are stored with the record; they are read back below. Clear
    // comes first in each round, so nothing carries over from the record before.
    ASSERT_EQ(f.SetNulls("0001"), 0);
    ASSERT_EQ(f.Add(), 0);
  }
  f.Set(kNameKey);
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(f.GetNulls(), "0001");
  EXPECT_EQ(f.Blob(1), "memo of a");
  // The state is taken on "a", then the read moves to "b" and a field is changed in the buffer
  // without a Put. Restoring has to undo both: the buffer shows "a" with quantity 0, and the next
  // read gives "b" again.
  long state = f.GetState();
  ASSERT_EQ(f.Next(), 0);
  f.Field(kQty).SetText("9");
  ASSERT_EQ(f.RestoreState(state), 0);
  EXPECT_EQ(Clip(f.Field(kName).Text()), "a");
  EXPECT_EQ(f.Field(kQty).Text(), "0");
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(Clip(f.Field(kName).Text()), "b") << "the sequence came back too";
  f.FreeState(state);
  // A freed state can no longer be restored. The call is refused, and the read goes on from "b" to
  // "c" afterwards.
  EXPECT_EQ(f.RestoreState(state), ErrBadParameter);
  // Acts on the read that follows: the fields become those of "c" while the blob in memory stays
  // the one loaded with "b".
  f.NoMemo();
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(Clip(f.Field(kName).Text()), "c");
  EXPECT_EQ(f.Blob(1), "memo of b") << "NOMEMO: the blob was not loaded";
  EXPECT_EQ(f.SetNulls("2"), ErrBadParameter);
}

TEST_F(FileTest, SendCommands) {
  auto d = InventoryDecl();
  File& f = d->Instance();
  EXPECT_EQ(f.Send("Recover=10"), 0) << "accepted before OPEN";
  Ready(*d);
  std::string reply;
  EXPECT_EQ(f.Send("Recover=3", &reply), 0);
  EXPECT_EQ(reply, "3");
  EXPECT_EQ(f.Send("QUICKSCAN=on"), 0);
  EXPECT_EQ(f.Send("QUICKSCAN=off"), 0);
  // A known command with a value it does not take is a bad parameter; an unknown command is not
  // supported. The two codes keep these cases apart.
  EXPECT_EQ(f.Send("QUICKSCAN=maybe"), ErrBadParameter);
  EXPECT_EQ(f.Send("FROB"), ErrNotSupported);
  // Both drivers read the same texts and refuse the same values: a wait
  // longer than six digits of seconds would overflow its milliseconds.
  struct {
    const char* command;
    int code;
    const char* reply;
  } cases[] = {{" recover=999999 ", ErrNone, "999999"}, {"Recover=1000000", ErrBadParameter, ""},
               {"Recover=99999999999", ErrBadParameter, ""}, {"Recover=-1", ErrBadParameter, ""},
               {"Recover=", ErrBadParameter, ""}, {"Recover=2s", ErrBadParameter, ""},
               {"quickscan=ON", ErrNone, "on"}};
  for (const auto& c : cases) {
    // Emptied before each command, so a reply left from the case before cannot pass for this
    // one's. Accepted commands answer the value as understood: "quickscan=ON" replies "on", and
    // blanks around the command are ignored.
    reply = "";
    EXPECT_EQ(f.Send(c.command, &reply), c.code) << c.command;
    if (c.code == ErrNone) {
      EXPECT_EQ(reply, c.reply) << c.command;
    }
  }
}

TEST_F(FileTest, LogoutCommitAndRollback) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "KEEP");
  ASSERT_EQ(Logout(1, {&f}), 0) << FileErrorTextNow();
  EXPECT_EQ(f.Property(PropFileLogout), "1");
  // A second Logout is refused with 56 while a transaction is open, and it does not end that
  // transaction: the add after it can still be undone by the Rollback.
  EXPECT_EQ(Logout(1, {&f}), 56);
  AddItem(f, 2, "GONE");
  ASSERT_EQ(Rollback(), 0);
  // Once the transaction has ended the property is empty again, which is its answer for no.
  EXPECT_EQ(f.Property(PropFileLogout), "");
  ASSERT_EQ(Logout(1, {&f}), 0);
  AddItem(f, 3, "KEPT");
  ASSERT_EQ(Commit(), 0);
  // The first Commit closed the transaction, so there is nothing left to commit and the call is
  // refused.
  EXPECT_EQ(Commit(), ErrBadParameter);
  f.Set(kSortKey);
  EXPECT_EQ(ReadAll(f, true, kSku), (std::vector<std::string>{"KEEP", "KEPT"}));
}

}  // namespace
}  // namespace rt::test

namespace rt::test {
namespace {

// The import's path: many records at once, on both drivers the same
// results as one ADD each, a refused one named and the others kept.
TEST_F(FileTest, AddBatchAddsInOrderAndRefusesOnlyTheDuplicate) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 5, "EXISTING");
  std::vector<std::string> records;
  // Number 5 is already in the file and stands fourth here, with 4 after it, so the test shows
  // that the batch goes on past a refused record.
  for (int i : {1, 2, 3, 5, 4}) {
    f.Clear();
    f.Field(kSort).SetText(std::to_string(i));
    f.Field(kSku).SetText("B" + std::to_string(i));
    f.Field(kDesc).SetText("it's \\ \"quoted\"\t;");
    f.Field(kNewOnHand).SetText("12.5");
    // AddBatch takes whole records as raw bytes, so each is copied out of the buffer before the
    // next Clear.
    records.push_back(f.Property(PropFileRecord));
  }
  std::vector<int> codes;
  ASSERT_EQ(Logout(1, {&f}), 0);
  // The call as a whole answers with the refusal, while codes has one entry for each record in the
  // order given. The Commit that follows succeeds, so the refusal has not undone the transaction.
  EXPECT_EQ(f.AddBatch(records, &codes), ErrDuplicateKey);
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, ErrDuplicateKey, 0}));
  EXPECT_NE(FileErrorTextNow().find("PID:PISORTKEY"), std::string::npos) << FileErrorTextNow();
  ASSERT_EQ(Commit(), 0) << FileErrorTextNow();
  // Removes the refused number 5, at index 3, and leaves 1, 2, 3 and 4.
  records.erase(records.begin() + 3);
  // The sort number begins the record with its low byte first, so adding 10 to byte 0 turns 1 into
  // 11 without a carry. The SKUs keep their old texts, B1 to B4, which that key allows as
  // duplicates.
  for (auto& r : records) r[0] = static_cast<char>(r[0] + 10);  // sort numbers 11..14: all new
  EXPECT_EQ(f.AddBatch(records, &codes), 0) << FileErrorTextNow();
  EXPECT_EQ(codes, (std::vector<int>(4, 0)));
  f.Set(kSortKey);
  std::vector<std::string> read;
  while (f.Next() == 0) {
    read.push_back(f.Field(kSort).Text() + ":" + Clip(f.Field(kSku).Text()));
    // Record 5 came from AddItem and not from the batch, so the description and quantity set above
    // are not expected in it.
    if (f.Field(kSort).Text() != "5") {
      EXPECT_EQ(Clip(f.Field(kDesc).Text()), "it's \\ \"quoted\"\t;");
      EXPECT_EQ(f.Field(kNewOnHand).Text(), "12.5");
    }
  }
  EXPECT_EQ(read, (std::vector<std::string>{"1:B1", "2:B2", "3:B3", "4:B4", "5:EXISTING", "11:B1", "12:B2",
                                            "13:B3", "14:B4"}));
}

}  // namespace
}  // namespace rt::test

namespace rt::test {
namespace {

// An import into an empty file: nobody sees a record until Finish, a
// duplicate of a unique key is refused alone, an abandoned load leaves the
// file empty; on both drivers.
TEST_F(FileTest, BulkLoadShowsAllOrNothingAndRefusesOnlyTheDuplicate) {
  auto d = InventoryDecl();
  File& f = d->Instance();
  ASSERT_EQ(f.Create(), 0) << FileErrorTextNow();
  // The load takes each record from f's buffer, as Add does. The SKU runs against the number, 1
  // giving "s9" and 3 giving "s7", so the two keys have opposite orders and each can be checked.
  auto fill = [&](BulkLoad& load, std::vector<int> sorts) {
    std::vector<int> codes;
    for (int s : sorts) {
      f.Clear();
      f.Field(kSort).SetText(std::to_string(s));
      f.Field(kSku).SetText("s" + std::to_string(10 - s));
      codes.push_back(load.Add());
    }
    return codes;
  };
  {
    std::unique_ptr<BulkLoad> load;
    ASSERT_EQ(BulkLoad::Start(f, &load), 0) << FileErrorTextNow();
    // Two records are added, but the load goes out of scope without Finish, and its destructor has
    // to drop them.
    fill(*load, {1, 2});
  }  // abandoned
  ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
  f.Set(kSortKey);
  EXPECT_EQ(f.Next(), ErrNoMoreRecords) << "an abandoned load leaves the file empty";
  // The load starts on a file that is not open, so f is closed again first.
  f.Close();

  std::unique_ptr<BulkLoad> load;
  ASSERT_EQ(BulkLoad::Start(f, &load), 0) << FileErrorTextNow();
  // The third record repeats number 3. It may be refused here or only once Finish builds the key,
  // so the codes are not compared yet.
  std::vector<int> codes = fill(*load, {3, 1, 3, 2});
  int other = -1;
  std::string why;
  std::thread([&] {
    other = d->Instance().Open();
    why = FileErrorTextNow();
  }).join();
  EXPECT_EQ(other, ErrFileInUse) << "the file is claimed while it loads";
  EXPECT_NE(why.find("in use by another station (an import or a rebuild)"), std::string::npos) << why;
  // Finish makes the records visible and the keys complete; Refused is read after it, as a late
  // refusal is known only then.
  ASSERT_EQ(load->Finish(), 0) << FileErrorTextNow();
  // A driver refuses a duplicate as it comes or names it once its key is
  // built (among the rows Add took); either way the first stays.
  std::vector<size_t> taken;
  // Refused counts only the rows Add took, so their places in codes are kept here. If Add took all
  // four, row 2 is codes[2]; if it turned the duplicate away at once, taken is 0, 1, 3 and nothing
  // is left to name.
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0) taken.push_back(i);
  }
  for (int64_t row : load->Refused()) {
    ASSERT_LT(static_cast<size_t>(row), taken.size());
    codes[taken[row]] = ErrDuplicateKey;
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 0, ErrDuplicateKey, 0}));
  // The load is destroyed before the file is opened, so its claim on the file cannot stand in the
  // way.
  load.reset();
  ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
  f.Set(kSkuKey);
  // In SKU order the numbers come as 3, 2, 1, and in the other key the first is 1, so both keys
  // hold the loaded records. The duplicate's "s7" appears once.
  EXPECT_EQ(ReadAll(f, true, kSku), (std::vector<std::string>{"s7", "s8", "s9"}));
  f.Set(kSortKey);
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(f.Field(kSort).Text(), "1");
  std::unique_ptr<BulkLoad> again;
  f.Close();
  // The file is closed but now holds three records, and a load may start only into an empty file.
  EXPECT_EQ(BulkLoad::Start(f, &again), ErrNotSupported) << "a file with records is written record by record";
}

}  // namespace
}  // namespace rt::test
