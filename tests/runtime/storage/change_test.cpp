// What lists follow other stations by: a file learns that another
// connection committed a change to it, and not of its own writes.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "runtime/storage/driver.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

using ChangeTest = StorageTest;

// Notifications travel through the server: give them a moment.
bool SeenWithin(File& f, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  do {
    if (f.driverFile()->ChangedElsewhere()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

TEST_F(ChangeTest, AnotherStationsCommitIsSeenOnceAndOwnWritesNever) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "MINE");
  f.Field(kSku).SetText("MINE2");
  ASSERT_EQ(f.Put(), 0);
  EXPECT_FALSE(SeenWithin(f, std::chrono::milliseconds(300))) << "our own writes";

  std::thread([&] {
    File& other = d->Instance();
    ASSERT_EQ(other.Open(), 0) << FileErrorTextNow();
    other.Field(kSort).SetText("1");
    ASSERT_EQ(other.Get(kSortKey), 0);
    other.Field(kSku).SetText("THEIRS");
    ASSERT_EQ(other.Put(), 0) << FileErrorTextNow();
  }).join();
  EXPECT_TRUE(SeenWithin(f, std::chrono::seconds(2)));
  EXPECT_FALSE(f.driverFile()->ChangedElsewhere()) << "told once";

  // Another process, inside a transaction: seen once it commits.
  pid_t pid = fork();
  if (pid == 0) {
    auto decl = InventoryDecl();
    File& g = decl->Instance();
    int rc = g.Open() == 0 && Logout(1, {&g}) == 0 ? 0 : 1;
    g.Clear();
    g.Field(kSort).SetText("2");
    if (rc == 0 && g.Add() != 0) rc = 2;
    if (rc == 0 && Commit() != 0) rc = 3;
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(SeenWithin(f, std::chrono::seconds(2)));
}

}  // namespace
}  // namespace rt::test
