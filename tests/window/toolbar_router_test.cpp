// The toolbar router: which target gets the toolbar, alone and inside a
// running window.

#include "window/toolbar_router.h"

#include "window/controller_fixture.h"

namespace window_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each override writes a line to the log under the target's name, so a test can check which target
// the router reached and in what order.
class Target : public kit::ToolbarTarget {
 public:
  Target(std::string name, Log& log, bool wants) : name_(std::move(name)), log_(log), wants_(wants) {}
  void ShowButtons() override { log_.Add(name_ + " ShowButtons"); }
  void Activate() override { log_.Add(name_ + " Activate"); }
  uint8_t WantsToolbar() override {
    log_.Add(name_ + " WantsToolbar");
    return wants_;
  }
  void HandleToolbarEvent(int32_t* request, kit::WindowController& window) override {
    log_.Add(name_ + " HandleToolbarEvent " + std::to_string(rt::Accepted()));
    lastRequest = request;
    lastWindow = &window;
  }
  // Both stay null until the first toolbar event. They are kept as addresses so a test can check
  // that the router passes on the caller's own request variable and window, not copies.
  int32_t* lastRequest = nullptr;
  kit::WindowController* lastWindow = nullptr;

 private:
  std::string name_;
  Log& log_;
  bool wants_;
};

TEST(ToolbarRouterTest, WithoutTargetsEveryOperationPassesThrough) {
  kit::ToolbarRouter router;
  kit::WindowController window;
  int32_t request = kit::NavNext;
  // Before Setup, with an empty list, and after Shutdown.
  for (int phase = 0; phase < 3; ++phase) {
    if (phase == 1) router.Setup();
    if (phase == 2) router.Shutdown();
    router.HandleToolbarEvent(&request, window);
    router.ShowButtons();
    router.SelectTarget(0);
    // Zero makes the router ask its targets who wants the toolbar, while another value looks for
    // the target added with that control. Both ways must cope with having no targets.
    router.SelectTarget(kOk);
    EXPECT_EQ(router.Current(), nullptr);
  }
  router.Shutdown();  // a second Shutdown does nothing
  EXPECT_EQ(router.LIST, nullptr);
  EXPECT_EQ(request, kit::NavNext);
}

TEST(ToolbarRouterTest, SelectingByControlActivatesAndAnUnknownControlChangesNothing) {
  Log log;
  Target one("One", log, false), two("Two", log, false);
  kit::ToolbarRouter router;
  router.AddTarget(one, 1);  // before Setup: ignored
  router.Setup();
  router.AddTarget(one, 1);
  router.AddTarget(two, 2);
  EXPECT_EQ(router.Current(), &one) << "the first target added is current";
  router.SelectTarget(2);
  EXPECT_EQ(router.Current(), &two);
  router.SelectTarget(99);
  EXPECT_EQ(router.Current(), &two);
  router.ShowButtons();
  // Nobody wants the toolbar: the current target stays.
  router.SelectTarget(0);
  EXPECT_EQ(router.Current(), &two);
  // The single Activate comes from SelectTarget(2): becoming current by being added first logs
  // nothing, and neither does the unknown control 99. SelectTarget(0) then asks both targets in
  // the order they were added.
  EXPECT_THAT(log.Take(), ElementsAre("Two Activate", "Two ShowButtons", "One WantsToolbar", "Two WantsToolbar"));
  // Of three AddTarget calls, the one made before Setup left no entry; had it been kept, the size
  // would be 3.
  EXPECT_EQ(router.LIST->size(), 2u);
}

TEST_F(ControllerTest, ATabChangeGivesTheToolbarToTheLastTargetThatWantsIt) {
  Target one("One", log_, true), two("Two", log_, true);
  // Declared before the controller and after the targets, so it is destroyed between them and
  // outlives the controller that shuts it down.
  kit::ToolbarRouter router;
  int32_t request = 0;
  TestController ctl = Make();
  ctl.configure = [&](TestController& c) {
    c.VCRREQUEST = &request;
    // Attaching has to come before the targets are added, because the router ignores targets until
    // it is set up and this test never calls Setup itself.
    c.AttachToolbar(router);
    router.AddTarget(one, kTab1);
    router.AddTarget(two, kTab2);
  };
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();

  Post(w, rt::EventAccepted, kOther);
  // One is current merely because it was added first, and only the current target receives the
  // event.
  EXPECT_THAT(Lines({"One", "Two"}), ElementsAre("One HandleToolbarEvent 12"));
  EXPECT_EQ(one.lastRequest, &request);
  EXPECT_EQ(one.lastWindow, &ctl);

  // Both want it: the second becomes current, without being activated.
  ASSERT_TRUE(screen_->ChooseTab(w, kTab2));
  Settle();
  EXPECT_THAT(Lines({"One", "Two"}), ElementsAre("One WantsToolbar", "Two WantsToolbar"));
  Post(w, rt::EventAccepted, kOther);
  EXPECT_THAT(Lines({"One", "Two"}), ElementsAre("Two HandleToolbarEvent 12"));

  // A new selection in something that is not a sheet asks nobody.
  Post(w, rt::EventNewSelection, kEntry1);
  EXPECT_THAT(Lines({"One", "Two"}), IsEmpty());

  ASSERT_TRUE(screen_->CloseWindow(w));
  Finish();
  EXPECT_EQ(router.LIST, nullptr) << "the controller shuts the router down";
}

TEST_F(ControllerTest, WithoutAutoToolbarATabChangeKeepsTheTarget) {
  Target one("One", log_, true), two("Two", log_, true);
  kit::ToolbarRouter router;
  TestController ctl = Make();
  ctl.configure = [&](TestController& c) {
    c.AttachToolbar(router);
    c.AUTOTOOLBAR = 0;
    router.AddTarget(one, kTab1);
    router.AddTarget(two, kTab2);
  };
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_TRUE(screen_->ChooseTab(w, kTab2));
  Settle();
  // The log was not emptied after Start, so this also shows that opening the window neither asks
  // nor activates a target.
  EXPECT_THAT(Lines({"One", "Two"}), IsEmpty());
  EXPECT_EQ(router.Current(), &one);
}

}  // namespace
}  // namespace window_test
