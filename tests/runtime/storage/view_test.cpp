// Views: order, filter, positions shared with the file, paging.
#include "runtime/storage/view.h"

#include <functional>
#include <thread>

#include "runtime/data/expr/bindings.h"
#include "runtime/storage/file_callback.h"
#include "runtime/storage/properties.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

// Strips spaces at the end only, so a padded text compares equal to the literal and a blank one
// becomes empty. The argument is a copy; the caller's string stays as it was.
std::string Clip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Fills the file with 240 records ahead of each test. The views and the direct reads of a test go
// through the same file instance and its record buffer, so the last read decides what Field()
// returns.
class ViewTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    decl_ = InventoryDecl();
    File& f = Ready(*decl_);
    const char* skus[] = {"apple", "Apple", "BANANA", "cherry", "O'Brien", "100%", "date", "Éclair",
                          "fig", "grape", "SELECT", "kiwi"};
    // The sort number i fixes the rest of the record, so a test can work out a row from its
    // number. For i = 4 that is SKU O'Brien4, department 4, vendor Bolt, cost 28.4 and scanned M.
    for (int i = 1; i <= 240; ++i) {
      f.Clear();
      f.Field(kSort).SetText(std::to_string(i));
      // Multiples of 5 get no suffix, so SKUs repeat: rows 60, 120, 180 and 240 are all plain
      // apple.
      f.Field(kSku).SetText(std::string(skus[i % 12]) + (i % 5 == 0 ? "" : std::to_string(i % 7)));
      f.Field(kDept).SetText(std::to_string(i % 6));
      f.Field(kVendor).SetText(i % 3 == 0 ? "acme" : (i % 3 == 1 ? "Bolt" : "zeta"));
      f.Field(kCost).SetText(std::to_string(i * 7 % 100) + "." + std::to_string(i % 10));
      f.Field(kScanned).SetText(i % 4 == 0 ? "M" : "");
      ASSERT_EQ(f.Add(), 0) << FileErrorTextNow();
    }
  }
  File& file() { return decl_->Instance(); }

  // Reads on from wherever the view stands, so call Set or Reset first. Numbers are taken from the
  // file's buffer, which a successful read of the view fills; a blank sort number would make stoi
  // throw.
  std::vector<int> Rows(View& v, bool forward = true) {
    std::vector<int> out;
    while ((forward ? v.Next() : v.Previous()) == 0) out.push_back(std::stoi(file().Field(kSort).Text()));
    // The loop stops at whatever error comes; this check keeps a failed read from passing as a
    // short list.
    EXPECT_EQ(ErrorCodeNow(), ErrNoMoreRecords) << FileErrorTextNow();
    return out;
  }

  std::unique_ptr<FileDecl> decl_;
};

TEST_F(ViewTest, KeyOrderViewSharesThePositionsOfTheKey) {
  View v(file());
  ASSERT_EQ(v.SetOrder("UPPER(PID:SKU)"), 0);
  ASSERT_EQ(v.Open(), 0) << FileErrorTextNow();
  ASSERT_EQ(v.Set(), 0);
  File& f = file();
  f.Set(kSkuKey);
  for (int i = 0; i < 240; ++i) {
    ASSERT_EQ(v.Next(), 0);
    std::string vp = v.Position();
    ASSERT_EQ(f.Next(), 0);
    ASSERT_EQ(f.Position(kSkuKey), vp) << i;
  }
  EXPECT_EQ(v.Next(), ErrNoMoreRecords);
  // A file position restarts the view next to its record.
  f.Clear();
  f.Field(kSort).SetText("17");
  ASSERT_EQ(f.Get(kSortKey), 0);
  ASSERT_EQ(v.Reset(f.Position(kSkuKey)), 0);
  ASSERT_EQ(v.Next(), 0);
  EXPECT_EQ(f.Field(kSort).Text(), "17");
}

TEST_F(ViewTest, PagesForwardAndBackFromPositions) {
  View v(file());
  // The sort number differs in each row, so this order has no ties and the backward list must be
  // the exact reverse of the forward one.
  ASSERT_EQ(v.SetOrder("UPPER(PID:VENDOR),-PID:DEPARTMENT,PID:SORTNUMBER"), 0);
  ASSERT_EQ(v.Open(), 0);
  v.Set();
  std::vector<int> all = Rows(v);
  ASSERT_EQ(all.size(), 240u);
  v.Set();
  std::vector<int> back = Rows(v, false);
  EXPECT_EQ(std::vector<int>(back.rbegin(), back.rend()), all);
  // Page by page, restarting from the last row of the page as a browse does.
  v.Set();
  std::vector<int> paged;
  std::string edge;
  while (true) {
    if (!edge.empty()) {
      ASSERT_EQ(v.Reset(edge), 0);
      ASSERT_EQ(v.Next(), 0);  // the edge row itself comes first
      ASSERT_EQ(v.Position(), edge);
    }
    int n = 0;
    while (n < 20 && v.Next() == 0) {
      paged.push_back(std::stoi(file().Field(kSort).Text()));
      edge = v.Position();
      ++n;
    }
    // 240 rows fill twelve pages of 20 exactly, so the loop ends in a thirteenth round that
    // rereads the edge row and then finds nothing.
    if (n < 20) break;
  }
  EXPECT_EQ(paged, all);
  // And backward, restarting from the first row of each page.
  v.Set();
  std::vector<int> pagedBack;
  edge.clear();
  while (true) {
    if (!edge.empty()) {
      ASSERT_EQ(v.Reset(edge), 0);
      ASSERT_EQ(v.Previous(), 0);
      ASSERT_EQ(v.Position(), edge);
    }
    int n = 0;
    while (n < 20 && v.Previous() == 0) {
      pagedBack.push_back(std::stoi(file().Field(kSort).Text()));
      edge = v.Position();
      ++n;
    }
    if (n < 20) break;
  }
  EXPECT_EQ(std::vector<int>(pagedBack.rbegin(), pagedBack.rend()), all);
  // SET(n): at the buffer's values of the first n order terms.
  file().Field(kVendor).SetText("BOLT");
  file().Field(kDept).SetText("3");
  // The vendor is ordered by its upper case, so BOLT finds Bolt. Bolt rows have i % 3 == 1 and
  // thus department 1 or 4; the department runs downward, so from 3 the next row is one of
  // department 1.
  ASSERT_EQ(v.Set(2), 0);
  ASSERT_EQ(v.Next(), 0);
  EXPECT_EQ(Clip(file().Field(kVendor).Text()), "Bolt");
  EXPECT_LE(std::stoi(file().Field(kDept).Text()), 3);
  file().Field(kVendor).SetText("zeta");
  ASSERT_EQ(v.Set(1), 0);
  ASSERT_EQ(v.Previous(), 0);
  EXPECT_EQ(Clip(file().Field(kVendor).Text()), "zeta") << "PREVIOUS from SET reads the last of the equal values";
}

TEST_F(ViewTest, FilterInSqlAndPerRecordGiveTheSameRows) {
  struct Case {
    const char* filter;
    bool inSql;
  };
  // The flag tells whether the filter as a whole is expected to run in SQL. One part that stays
  // out of SQL is enough for false: in the DEPARTMENT + 1 case the vendor half looks like the
  // translated ones.
  const Case cases[] = {
      {"PID:DEPARTMENT = 3", true},
      {"PID:DEPARTMENT >= 2 AND PID:DEPARTMENT < 4", true},
      {"NOT (PID:DEPARTMENT = 1 OR PID:DEPARTMENT = 5)", true},
      {"PID:COST > 50.5", true},
      {"PID:COST <= 12.35", true},
      {"PID:COST <= 12.3456", false},  // more places than the field holds
      {"UPPER(PID:SKU) = 'APPLE1'", true},
      {"UPPER(PID:SKU) >= 'D' AND UPPER(PID:VENDOR) <> 'ACME'", true},
      {"PID:SKU < 'a'", true},
      {"PID:SKU = 'O''Brien3'", true},
      {"PID:SKU = '100%2'", true},
      {"PID:SKU > '\xC3'", true},
      {"PID:SCANNED", true},
      {"NOT PID:SCANNED AND PID:DEPARTMENT", true},
      {"'D' <= PID:VENDOR", true},
      {"PID:SKU < '2'", false},  // a numeric text may compare numerically
      {"SUB(PID:SKU, 1, 1) = 'a'", false},
      {"PID:DEPARTMENT + 1 = 4 AND UPPER(PID:VENDOR) = 'ACME'", false},
      {"LEN(CLIP(PID:SKU)) > 5 OR PID:DEPARTMENT = 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // Two views over one file share its buffer, so each list is read to its end before the other
    // view reads.
    View sql(file()), eval(file());
    for (View* v : {&sql, &eval}) {
      ASSERT_EQ(v->SetOrder("UPPER(PID:SKU)"), 0);
      ASSERT_EQ(v->SetFilter(c.filter), 0) << ErrorTextNow();
      ASSERT_EQ(v->Open(), 0);
    }
    eval.SetTranslateFilters(false);
    sql.Set();
    eval.Set();
    auto a = Rows(sql), b = Rows(eval);
    EXPECT_EQ(sql.FilterInSql(), c.inSql);
    EXPECT_FALSE(eval.FilterInSql());
    EXPECT_EQ(a, b);
    // Two empty lists, or two complete ones from an ignored filter, would agree as well, so the
    // result must be a true subset.
    EXPECT_FALSE(a.empty());
    EXPECT_LT(a.size(), 240u);
    sql.Set();
    eval.Set();
    EXPECT_EQ(Rows(sql, false), Rows(eval, false));
  }
}

TEST_F(ViewTest, FilterMayNameVariablesBoundOnTheThread) {
  int32_t dept = 2;
  FieldDesc d{"", FieldType::Long, 0, 4, 0};
  // LOC:DEPT is bound between this Push and the Pop at the end, and the view is opened and read
  // within that span. dept is passed by address, so it has to live as long.
  ThreadBindings().Push();
  ASSERT_TRUE(BIND("LOC:DEPT", AnyRef(&dept, d)));
  View v(file());
  ASSERT_EQ(v.SetFilter("PID:DEPARTMENT = LOC:DEPT"), 0);
  ASSERT_EQ(v.Open(), 0);
  v.Set();
  auto rows = Rows(v);
  EXPECT_EQ(rows.size(), 40u);
  for (int r : rows) EXPECT_EQ(r % 6, 2);
  ThreadBindings().Pop();
}

TEST_F(ViewTest, BadOrderAndFilterTextsAreRefusedWithTheirColumn) {
  View v(file());
  // ErrExpression is for text that does not parse, such as one without its closing parenthesis or
  // quote. ErrNotSupported is for text that parses but cannot be used: an unknown field, or UPPER
  // of the department, which the filters here treat as a number.
  EXPECT_EQ(v.SetOrder("UPPER(PID:SKU"), ErrExpression);
  EXPECT_NE(FileErrorTextNow().find("column"), std::string::npos) << FileErrorTextNow();
  EXPECT_EQ(v.SetOrder("PID:NOSUCH"), ErrNotSupported);
  EXPECT_EQ(v.SetOrder("UPPER(PID:DEPARTMENT)"), ErrNotSupported);
  EXPECT_EQ(v.SetFilter("PID:SKU = 'x"), ErrExpression);
  EXPECT_EQ(v.Property(PropViewFilter), "") << "a refused text leaves the old one";
  EXPECT_EQ(v.Next(), ErrFileNotOpen);
  file().Close();
  // Opening a view does not open its file; with the file closed it is refused.
  EXPECT_EQ(v.Open(), ErrFileNotOpen);
}

TEST_F(ViewTest, Properties) {
  View v(file());
  v.Project(kSku);
  v.Project(kDept);
  ASSERT_EQ(v.SetProperty(PropViewOrder, "-PID:DEPARTMENT"), 0);
  ASSERT_EQ(v.SetProperty(PropViewFilter, "PID:DEPARTMENT > 1"), 0);
  EXPECT_EQ(v.Property(PropViewOrder), "-PID:DEPARTMENT");
  EXPECT_EQ(v.Property(PropViewFilter), "PID:DEPARTMENT > 1");
  EXPECT_EQ(v.Property(PropViewFileCount), "1");
  EXPECT_EQ(v.Property(PropViewFile, 1), "PIDetail");
  EXPECT_EQ(v.ViewFile(1), &file());
  EXPECT_EQ(v.Property(PropFieldCount), "2");
  EXPECT_EQ(v.Property(PropComponentField, 2), std::to_string(kDept));
  EXPECT_EQ(v.Property(PropViewFieldFile, 2), "1");
  ASSERT_EQ(v.Open(), 0);
  EXPECT_EQ(v.Open(), ErrAlreadyOpen);
  v.Set();
  ASSERT_EQ(v.Next(), 0);
  EXPECT_EQ(file().Field(kDept).Text(), "5");
  EXPECT_NE(Clip(file().Field(kVendor).Text()), "") << "every key's fields are read";
}

// A view may leave the fields it does not project blank in the buffer;
// whatever the program does next, a write must not store those blanks.
TEST_F(ViewTest, WritesAfterAProjectedReadKeepTheFieldsItSkipped) {
  File& f = file();
  // Fetches through the key into a cleared buffer, so the value comes from the file and not from
  // what a test left behind. It replaces the buffer and leaves the file on that row.
  auto stored = [&](int sort, int field) {
    f.Clear();
    f.Field(kSort).SetText(std::to_string(sort));
    EXPECT_EQ(f.Get(kSortKey), 0) << FileErrorTextNow();
    return Clip(f.Field(field).Text());
  };
  // Row 4 has a cost and the scanned mark, neither of which the view projects, so blanks stored by
  // mistake would show. Its description was not filled in.
  const std::string cost = stored(4, kCost), scanned = stored(4, kScanned);
  ASSERT_NE(cost, "");
  ASSERT_EQ(scanned, "M");
  struct Case {
    const char* name;
    bool watch;
    std::function<int(View&)> write;  // after the projected read of row 4
    int row;                          // the row written
    std::string desc;                 // its description afterwards
  } cases[] = {
      {"PUT of a projected field", false, [&](View&) { f.Field(kNewOnHand).SetText("7"); return f.Put(); }, 4, ""},
      {"WATCH, PUT", true, [&](View&) { f.Field(kNewOnHand).SetText("7"); return f.Put(); }, 4, ""},
      {"PUT of a skipped field the program set", false,
       [&](View&) { f.Field(kDesc).SetText("set"); return f.Put(); }, 4, "set"},
      {"ADD of a copy", false, [&](View&) { f.Field(kSort).SetText("999"); return f.Add(); }, 999, ""},
      {"GETSTATE, another row read, RESTORESTATE, PUT", false,
       [&](View& v) {
         long s = f.GetState();
         EXPECT_EQ(Clip(f.Field(kCost).Text()), cost) << "a saved state is the whole record";
         // Moves the buffer to another row, so the Put after RestoreState lands on row 4 only if
         // the state brought back the record's place as well as its values.
         EXPECT_EQ(v.Next(), 0);
         EXPECT_EQ(f.RestoreState(s), 0);
         f.FreeState(s);
         f.Field(kNewOnHand).SetText("7");
         return f.Put();
       },
       4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    View v(f);
    v.Project(kSku);
    v.Project(kNewOnHand);
    ASSERT_EQ(v.SetOrder("PID:SORTNUMBER"), 0);
    ASSERT_EQ(v.Open(), 0);
    f.Clear();
    f.Field(kSort).SetText("4");
    ASSERT_EQ(v.Set(1), 0);
    // Watch applies to the read that follows, so it has to come before Next.
    if (c.watch) {
      ASSERT_EQ(v.Watch(), 0);
    }
    ASSERT_EQ(v.Next(), 0);
    ASSERT_EQ(Clip(f.Field(kSort).Text()), "4");
    ASSERT_EQ(c.write(v), 0) << FileErrorTextNow();
    v.Close();
    EXPECT_EQ(stored(c.row, kCost), cost);
    EXPECT_EQ(stored(c.row, kScanned), "M");
    EXPECT_EQ(stored(c.row, kDesc), c.desc);
    // This lookup comes last so that row 4 is in the buffer and current; the Put below then blanks
    // its description again.
    ASSERT_EQ(stored(4, kSort), "4");  // row 4 as it was for the next case
    f.Field(kDesc).SetText("");
    ASSERT_EQ(f.Put(), 0);
  }
}

TEST_F(ViewTest, WatchedRowChangedElsewhereFailsTheFilesPut) {
  View v(file());
  ASSERT_EQ(v.SetOrder("PID:SORTNUMBER"), 0);
  ASSERT_EQ(v.Open(), 0);
  v.Set();
  ASSERT_EQ(v.Next(), 0);
  std::string pos = v.Position();
  ASSERT_EQ(v.Watch(), 0);
  ASSERT_EQ(v.Reget(pos), 0);
  // The other thread gets an instance of its own, which it must open before use. join() ends its
  // write before the Put below, so the conflict is certain to be there.
  std::thread([&] {
    File& other = decl_->Instance();
    ASSERT_EQ(other.Open(), 0);
    other.Field(kSort).SetText("1");
    ASSERT_EQ(other.Get(kSortKey), 0);
    other.Field(kNewOnHand).SetText("5");
    ASSERT_EQ(other.Put(), 0);
  }).join();
  file().Field(kNewOnHand).SetText("9");
  EXPECT_EQ(file().Put(), ErrChangedByOther);
  ASSERT_EQ(v.Watch(), 0);
  ASSERT_EQ(v.Reget(pos), 0);
  EXPECT_EQ(file().Field(kNewOnHand).Text(), "5");
  file().Field(kNewOnHand).SetText("9");
  EXPECT_EQ(file().Put(), 0);
}

TEST_F(ViewTest, ViewOperationsCarryTheViewFlag) {
  struct Flags : FileCallback {
    std::vector<std::pair<int, int>> seen;
    bool BeforeDriverCall(int op, const DriverParams& p, std::string&, std::string&) override {
      seen.emplace_back(op, p.Word(DriverParams::kViewFlag));
      return true;
    }
    bool AfterDriverCall(int, const DriverParams&, std::string&, std::string&) override { return true; }
  } flags;
  View v(file());
  ASSERT_EQ(v.Open(), 0);
  // Registered after Open, so the list starts with Set. The file is given the address of a local,
  // hence the Unregister before the test ends.
  file().RegisterCallback(&flags);
  v.Set();
  v.Next();
  file().Next();
  file().UnregisterCallback(&flags);
  EXPECT_EQ(flags.seen, (std::vector<std::pair<int, int>>{{OpSet, 1}, {OpNext, 1}, {OpNext, 0}}));
}

}  // namespace
}  // namespace rt::test
