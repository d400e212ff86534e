// The log beside a file stays bounded: a reader that holds its snapshot
// long lets it grow, and once that reader lets go the log is cut back, by
// the next commit or by a station that only waits idle.
#include <sqlite3.h>
#include <sys/stat.h>

#include "runtime/storage/sqlite/sqlite_db.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

using SqliteLogTest = StorageTest;

long long LogSize(const std::string& path) {
  struct stat st;
  return ::stat((path + "-wal").c_str(), &st) == 0 ? st.st_size : 0;
}

// Another program reading the file in one long transaction (a backup tool).
struct LongReader {
  sqlite3* db = nullptr;
  explicit LongReader(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN; SELECT count(*) FROM records", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void LetGo() {
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db = nullptr;
  }
  ~LongReader() {
    if (db) LetGo();
  }
};

// Each commit changes a record, so the log takes its pages again.
void WriteUntilLogPasses(File& f, const std::string& path, long long size) {
  for (int i = 0; LogSize(path) <= size && i < 20000; ++i) {
    f.Field(kSort).SetText(std::to_string(1 + i % 50));
    ASSERT_EQ(f.Get(kSortKey), 0) << FileErrorTextNow();
    f.Field(kDesc).SetText("changed " + std::to_string(i) + std::string(200, 'x'));
    ASSERT_EQ(f.Put(), 0) << FileErrorTextNow();
  }
  ASSERT_GT(LogSize(path), size);
}

TEST_F(SqliteLogTest, ALongReaderGrowsTheLogOnlyUntilItLetsGo) {
  auto inv = InventoryDecl();
  File& f = Ready(*inv);
  const std::string path = Path("PIDETAIL.sqlite");
  for (int i = 1; i <= 50; ++i) AddItem(f, i, "S" + std::to_string(i), i % 7);

  for (bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "cut back while idle" : "cut back by the next commit");
    {
      LongReader reader(path);
      WriteUntilLogPasses(f, path, 2 * sql::kLogSizeLimit);
      // Held back all the while: waiting idle changes nothing yet.
      f.driverFile()->ChangedElsewhere();
      EXPECT_GT(LogSize(path), 2 * sql::kLogSizeLimit);
      reader.LetGo();
    }
    if (idle) {
      f.driverFile()->ChangedElsewhere();
    } else {
      // The commit after the reader left checkpoints the whole log; the
      // one after that starts it over, cut back.
      for (int i = 0; i < 3; ++i) {
        f.Field(kSort).SetText("1");
        ASSERT_EQ(f.Get(kSortKey), 0);
        ASSERT_EQ(f.Put(), 0) << FileErrorTextNow();
      }
    }
    EXPECT_LE(LogSize(path), sql::kLogSizeLimit);
  }
  // Nothing was lost on the way.
  f.Field(kSort).SetText("50");
  ASSERT_EQ(f.Get(kSortKey), 0);
  EXPECT_EQ(f.Field(kDesc).Text().substr(0, 8), "changed ");
}

}  // namespace
}  // namespace rt::test
