// Two stations in two processes on the same file: this test program runs
// itself again as the other station (SecondStation.Act, which does nothing
// unless the environment asks it to).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "data/relation_links.h"
#include "data_fixture.h"

extern char** environ;

namespace kit::test {
namespace {

constexpr const char* kActEnv = "RUD_SECOND_STATION";

// Runs the other station: `act` is "change ID NAME" or "add ID NAME".
// Answers its exit status.
int OtherStation(const std::string& folder, const std::string& act) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=SecondStation.Act";
  char* argv[] = {self.data(), filter.data(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kActEnv) + "=" + act);
  env.push_back("RUD_SECOND_STATION_FOLDER=" + folder);
  // The pointers refer into the strings of env, so env has to be complete before the first is
  // taken: a later push_back could move the strings. The null at the end tells posix_spawn where
  // the list stops.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Descriptor 1 of the child goes to a log in the data folder, so its test output does not mix
  // with this program's.
  posix_spawn_file_actions_addopen(&quiet, 1, (folder + "/station.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int rc = posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SecondStation, Act) {
  const char* act = std::getenv(kActEnv);
  if (!act) GTEST_SKIP() << "runs only as the other station of a two-process test";
  rt::SetDataFolder(std::getenv("RUD_SECOND_STATION_FOLDER"));
  // The act is split at blanks: "change 1 other" gives the verb change, the id 1 and the name
  // other. A name with a blank in it would be cut there.
  std::istringstream in(act);
  std::string what, id, name;
  in >> what >> id >> name;
  auto decl = ItemDecl();
  ThreadErrorStatus status;
  ErrorReporter reporter;
  reporter.Setup(&status);
  FileAccess a;
  a.Prepare();
  a.Setup(&decl->Instance(), &reporter);
  a.DeclareKey(kIdKey, "ITM:IDKEY");
  a.OpenFile();
  a.BufferField(kId).SetText(id);
  if (what == "change") {
    ASSERT_EQ(a.GetByKey(kIdKey), SevBenign);
    a.BufferField(kName).SetText(name);
    ASSERT_EQ(a.TryChangeRecord(), SevBenign);
  } else {
    a.BufferField(kName).SetText(name);
    ASSERT_EQ(a.TryAddRecord(), SevBenign);
  }
  a.Shutdown();
  rt::EndThreadFiles();
}

class TwoProcesses : public DataTest {
 protected:
  FileAccess& Items() {
    decl_ = ItemDecl();
    Ready(*decl_);
    Put(decl_->Instance(), {{kId, "1"}, {kName, "first"}});
    FileAccess& a = Make(*decl_);
    a.OpenFile();
    return a;
  }
  // Watch comes before the read, so that the record fetched here is the one a later update is
  // checked against.
  void ReadWatched(FileAccess& a) {
    a.FILE->Watch();
    a.BufferField(kId).SetText("1");
    ASSERT_EQ(a.GetByKey(kIdKey), SevBenign);
  }
  std::unique_ptr<rt::FileDecl> decl_;
};

TEST_F(TwoProcesses, AnUpdateOverTheOtherProcesssChangeIsError7) {
  FileAccess& a = Items();
  ReadWatched(a);
  // The other station writes after this one has read and before it updates, which is what makes
  // the update a conflict.
  ASSERT_EQ(OtherStation(dir_, "change 1 other"), 0);
  a.BufferField(kName).SetText("mine");
  EXPECT_EQ(a.ChangeRecord(), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{7});
  // The refused update has replaced "mine" in the buffer with the name now in the file.
  EXPECT_EQ(Clip(a.BufferField(kName).Text()), "other");
}

TEST_F(TwoProcesses, FromAFormTheSameConflictIsError8AndNothingIsWritten) {
  FileAccess& a = Items();
  RelationLinks links;
  links.Setup(&a, true);
  ReadWatched(a);
  links.RememberLinks();
  ASSERT_EQ(OtherStation(dir_, "change 1 other"), 0);
  a.BufferField(kName).SetText("mine");
  EXPECT_EQ(links.UpdateWithChildren(true), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{8});
  EXPECT_EQ(Clip(a.BufferField(kName).Text()), "other");
  links.Shutdown();
}

TEST_F(TwoProcesses, ANumberTakenByTheOtherProcessIsRenumbered) {
  FileAccess& a = Make(*(decl_ = ItemDecl()), kIdKey);
  Ready(*decl_);
  a.OpenFile();
  Injector inj(*a.FILE);
  // The hook runs after a number has been chosen but before the record is written. The file is
  // empty, so the number is 1; the other station takes it, the first add fails and a second add
  // succeeds with 2. That makes the two adds counted below.
  inj.Before(rt::OpAdd, [&] {
    EXPECT_EQ(OtherStation(dir_, "add " + a.BufferField(kId).Text() + " theirs"), 0);
  });
  a.FILE->Clear();
  a.BufferField(kName).SetText("mine");
  ASSERT_EQ(a.PrepareRecord(true), SevBenign);
  EXPECT_EQ(a.BufferField(kId).Text(), "2");
  EXPECT_EQ(inj.Count(rt::OpAdd), 2);
  a.BufferField(kId).SetText("1");
  ASSERT_EQ(a.GetByKey(kIdKey), SevBenign);
  EXPECT_EQ(Clip(a.BufferField(kName).Text()), "theirs");
}

}  // namespace
}  // namespace kit::test
