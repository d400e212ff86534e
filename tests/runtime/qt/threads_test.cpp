// Three windows on three runtime threads, all changing while the user works
// in each: every change reaches its own window, every input its own thread.
// Run it under the thread sanitizer (-DRUD_SANITIZE=thread) as well.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <array>
#include <memory>

#include "runtime/data/queue.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/qt_test_support.h"

namespace rt_qt_test {
namespace {

// Opens three windows, each on its own runtime thread with its own Counter, and sends keys and
// clicks to all of them in turn without waiting for an answer. Each handler counts its events and
// writes the counts back, into the first list row and into the window title. Once everything has
// settled, the counts on screen must equal the number of inputs sent, so a lost, merged or
// misdirected event or change shows up. The counters must outlive the windows, because the
// handlers and lists point into them.
struct Counter {
  rt::Queue rows{[] {
    rt::RecordLayout l;
    l.AddString("NAME", 12);
    l.AddLong("N");
    return l;
  }()};
  int scrolls = 0;  // touched by the window's own thread only
  int presses = 0;

  // The window's number goes into every row, as in "W2 row 1", so that a row shown in the wrong
  // window can be recognised.
  explicit Counter(int k) {
    for (int i = 1; i <= 5; ++i) {
      rows.What(1).SetText("W" + std::to_string(k) + " row " + std::to_string(i));
      rows.What(2).SetText(std::to_string(i));
      rows.Add();
    }
  }

  rt::WindowDef Def(int k) {
    rt::WindowDef w = rt::WindowDef::Window("Window " + std::to_string(k), {0, 0, 160, 110});
    w.Add(rt::ControlDef::List(1, "?LIST", {4, 4, 150, 80}, "60L~Name~@s12@30R~N~@n5@"))
        .Rows(&rows)
        .Immediate()
        .VScroll();
    w.Add(rt::ControlDef::Button(2, "?COUNT", "&Count", {4, 90, 40, 14}));
    return w;
  }

  int Handle(int k) {
    if (rt::CurrentEvent() == rt::EventScrollDown) {
      ++scrolls;
      // Record 1 is loaded before its second field is changed; otherwise Put would not be working
      // on the first row with its name intact. Display then sends the changed list to the screen.
      rows.Get(1);
      rows.What(2).SetText(std::to_string(scrolls));
      rows.Put();
      rt::Display(1);
    } else if (rt::Accepted() == 2) {
      ++presses;
      // Control 0 stands for the window itself, so this changes its title, for example to "Window
      // 2: 5".
      rt::SetProp(0, rt::PropText,
                  "Window " + std::to_string(k) + ": " + std::to_string(presses));
    }
    return 0;
  }
};

class ThreadsTest : public QtScreenTest {};

TEST_F(ThreadsTest, ThreeWindowsOnThreeThreadsEachSeeTheirOwnInputAndChanges) {
  constexpr int kWindows = 3;
  constexpr int kRounds = 40;
  std::array<std::unique_ptr<Counter>, kWindows> counters;
  std::array<int, kWindows> ids{};
  for (int k = 0; k < kWindows; ++k) counters[k] = std::make_unique<Counter>(k + 1);
  auto closing = Closing();
  for (int k = 0; k < kWindows; ++k) {
    Counter* c = counters[k].get();
    // The handler captures the Counter's address and k by value, since both loop variables are
    // gone by the time events arrive.
    ids[k] = Run(c->Def(k + 1), [c, k] { return c->Handle(k + 1); }, [] { rt::Select(1); });
    ASSERT_NE(ids[k], 0);
  }
  // The user goes round the windows without waiting for any of them.
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < kWindows; ++k) {
      rt::QtWindow* w = Window(ids[k]);
      QTest::keyClick(w->Control(1), Qt::Key_Down);
      // Clicks go out in the even rounds only, 0 to 38, which makes 20 for each window against 40
      // Down keys.
      if (round % 2 == 0) QTest::mouseClick(w->Control(2), Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    presenter_->ProcessPending();
  }
  Settle();
  for (int k = 0; k < kWindows; ++k) {
    rt::QtWindow* w = Window(ids[k]);
    // With 40 rounds the first title must read "Window 1: 20".
    EXPECT_EQ(w->Outer()->windowTitle().toStdString(),
              "Window " + std::to_string(k + 1) + ": " + std::to_string(kRounds / 2));
    const rt::ListState& list = qobject_cast<rt::PagedList*>(w->Control(1))->State();
    ASSERT_FALSE(list.rows.empty());
    EXPECT_EQ(list.rows[0].cells[0].substr(0, 2), "W" + std::to_string(k + 1));
    // The cell holds the scroll count last written by Handle, so it reads 40 only if each Down key
    // raised its own event and the last change reached the screen.
    EXPECT_EQ(std::stoi(list.rows[0].cells[1]), kRounds);
  }
}

}  // namespace
}  // namespace rt_qt_test
