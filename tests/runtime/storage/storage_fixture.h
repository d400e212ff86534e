// A temporary data folder per test, and the declarations the storage tests
// share: the inventory file and a small file with mixed keys.
//
// The same tests run on both keyed-file drivers: on SQLite by default, on
// PostgreSQL when RUD_TEST_DRIVER=postgres (CTest's "postgres" label), each
// test then in a schema of its own on the server RUD_TEST_DATABASE names
// (tools/with-postgres starts one).  Suites named Sqlite* hold what only the
// SQLite driver has (its files on disk); Pg* what only the server has.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file_decl.h"
#include "test_data_folder.h"
#include "test_database.h"
#include "runtime/inventory_layout.h"

namespace rt::test {

enum InventoryField { kSort = 1, kOldOnHand, kNewOnHand, kOldDate, kNewDate, kPart, kSku, kDesc,
                      kCost, kVendor, kDept, kUserDef, kPrice, kScanned };
enum InventoryKey { kSortKey = 1, kSkuKey, kVendKey, kPartKey, kUserKey, kDeptKey };

inline std::unique_ptr<FileDecl> InventoryDecl(std::string external = "PIDETAIL") {
  auto d = std::make_unique<FileDecl>("PIDetail", "PID", std::move(external), InventoryLayout());
  d->AddKey({"PID:PISORTKEY", {{kSort, true}}, true, false, true});
  d->AddKey({"PID:PISKUKEY", {{kSku, true}}, true, true, false});
  d->AddKey({"PID:PIVENDNUMKEY", {{kVendor, true}}, true, true, false});
  d->AddKey({"PID:PIPARTKEY", {{kPart, true}}, true, true, false});
  d->AddKey({"PID:PIUSERKEY", {{kUserDef, true}}, true, true, false});
  d->AddKey({"PID:PIDEPTKEY", {{kDept, true}}, true, true, false});
  return d;
}

// A file with a two-part key (department ascending, name descending), a
// case-sensitive unique key and a blob.
enum MixedField { kName = 1, kGroup, kQty, kNote };
enum MixedKey { kGroupNameKey = 1, kNameKey };
inline std::unique_ptr<FileDecl> MixedDecl() {
  RecordLayout l;
  l.AddString("MIX:NAME", 12);
  l.AddShort("MIX:GROUP");
  l.AddDecimal("MIX:QTY", 9, 2);
  l.AddString("MIX:NOTE", 20);
  auto d = std::make_unique<FileDecl>("Mixed", "MIX", "MIXED", std::move(l));
  d->AddKey({"MIX:GROUPNAME", {{kGroup, true}, {kName, false}}, false, true, false});
  d->AddKey({"MIX:NAMEKEY", {{kName, true}}, false, false, false});
  d->AddBlob("MIX:MEMO");
  return d;
}

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = rud_test::MakeTestDataFolder("storage");
    ASSERT_FALSE(dir_.empty());
    if (OnPostgres()) {
      std::string why;
      if (!server_.Start(&why)) {
        if (getenv("RUD_REQUIRE_POSTGRES")) FAIL() << why;
        GTEST_SKIP() << why;
      }
    }
  }
  void TearDown() override {
    EndThreadFiles();
    server_.Stop();
    // A test may have taken its rights away to make it unreadable.
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::all, ec);
    rud_test::RemoveTestDataFolder(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // What a message names a file by: "PIDETAIL.sqlite" or "table PIDETAIL".
  static std::string Where(const std::string& table) {
    return OnPostgres() ? "table " + table : table + ".sqlite";
  }

  // Creates and opens the file of `decl` on this thread.
  static File& Ready(const FileDecl& decl) {
    File& f = decl.Instance();
    EXPECT_EQ(f.Create(), 0) << FileErrorTextNow();
    EXPECT_EQ(f.Open(), 0) << FileErrorTextNow();
    return f;
  }

  static void AddItem(File& f, int sort, const std::string& sku, int dept = 1, const std::string& vendor = "V") {
    f.Clear();
    f.Field(kSort).SetText(std::to_string(sort));
    f.Field(kSku).SetText(sku);
    f.Field(kDept).SetText(std::to_string(dept));
    f.Field(kVendor).SetText(vendor);
    f.Field(kDesc).SetText("item " + sku);
    ASSERT_EQ(f.Add(), 0) << FileErrorTextNow();
  }

  std::string dir_;
  TestSchema server_;
};

}  // namespace rt::test
