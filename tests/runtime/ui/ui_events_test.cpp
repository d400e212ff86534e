// The accept loop and the events that input and programs raise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/core/error_state.h"
#include "runtime/data/queue.h"
#include "runtime/ui/format/picture.h"
#include "runtime/ui/ui_test_support.h"

namespace rt_ui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A paged list window: list 1 (immediate, scroll bar, 3 rows), buttons.
struct ListWindow {
  // The lambda is called on the spot, because the queue needs a finished layout when the member is
  // constructed. SKU becomes field 1 and QTY field 2.
  rt::Queue rows{[] {
    rt::RecordLayout l;
    l.AddString("SKU", 8);
    l.AddLong("QTY");
    return l;
  }()};

  ListWindow() {
    // Gives the rows A1 with 10, A2 with 20 and A3 with 30, which later checks rely on.
    for (int i = 1; i <= 3; ++i) {
      rows.What(1).SetText("A" + std::to_string(i));
      rows.What(2).SetText(std::to_string(i * 10));
      rows.Add();
    }
  }

  // The definition holds the address of rows, so this object has to outlive the window. The tests
  // declare it before their closing object, which is therefore destroyed first.
  rt::WindowDef Def() {
    rt::WindowDef w = rt::WindowDef::Window("Paged", {0, 0, 200, 120});
    w.Add(rt::ControlDef::List(1, "?LIST", {4, 4, 150, 80}, "40L~SKU~@s8@30R~Qty~@n5@"))
        .Rows(&rows)
        .Immediate()
        .VScroll();
    w.Add(rt::ControlDef::Button(2, "?OK", "&OK", {4, 90, 40, 14}));
    return w;
  }
};

class EventsTest : public UiTest {};

// The program's handler logs events in its own thread while the test feeds input from outside.
// Since the handler returns 0 and does no scrolling, the log shows what the list raises by itself.
TEST_F(EventsTest, ImmediateListTurnsScrollingIntoEventsAndAlertedKeysIntoAlertKey) {
  ListWindow lw;
  Log log;
  auto closing = Closing();
  int w = Run(
      lw.Def(),
      [&] {
        int e = rt::CurrentEvent();
        // Opening, focus and selection events are left out, so each case can name its exact list
        // of events.
        if (e == rt::EventOpenWindow || e == rt::EventSized || e == rt::EventGainFocus ||
            e == rt::EventLoseFocus || e == rt::EventSelected) {
          return 0;
        }
        std::string s = Describe();
        if (e == rt::EventAlertKey) {
          // Sixteen bytes are just enough: seven for " key 0x", up to eight hex digits and the
          // ending zero.
          char key[16];
          std::snprintf(key, sizeof key, " key 0x%X", rt::KeyCode());
          s += key;
        }
        if (e == rt::EventScrollDrag) s += " pos " + rt::GetProp(1, rt::PropVScrollPos);
        // The row under the mouse is added for the right button alone, as the other alerted keys
        // are not about a row.
        if (e == rt::EventAlertKey && rt::KeyCode() == rt::KeyMouseRight) {
          s += " row " + rt::GetProp(1, rt::PropMouseDownRow);
        }
        log.Add(s);
        return 0;
      },
      [] {
        // The keys are alerted from the program's own side and the list is given the focus, before
        // the cases send their input.
        rt::SetProp(1, rt::PropAlert, rt::KeyDoubleClick, 252);
        rt::SetProp(1, rt::PropAlert, rt::KeyMouseRight, 249);
        rt::SetProp(1, rt::PropAlert, rt::KeyInsert, 255);
        rt::Select(1);
      });
  ASSERT_NE(w, 0);
  // Throws away anything logged while the window opened, so the first case starts with an empty
  // log.
  log.Take();

  struct Case {
    const char* what;
    std::function<bool()> act;
    std::vector<std::string> events;
  };
  // Makes an action that presses one key on control 1. The key is captured by value because the
  // action runs later, in the loop below.
  auto key = [&](int k) { return [this, w, k] { return screen_->PressKey(w, k, 1); }; };
  // The events are compared in order and in number. Two notches of the wheel give two ScrollUp
  // events, and a negative count scrolls down. The letter K is not alerted above and still arrives
  // as AlertKey. A double click first selects its row, so NewSelection comes before the alerted
  // key.
  std::vector<Case> cases = {
      {"Up", key(rt::KeyUp), {"ScrollUp 1"}},
      {"Down", key(rt::KeyDown), {"ScrollDown 1"}},
      {"PgUp", key(rt::KeyPgUp), {"PageUp 1"}},
      {"PgDn", key(rt::KeyPgDn), {"PageDown 1"}},
      {"Ctrl+Home", key(rt::KeyCtrlHome), {"ScrollTop 1"}},
      {"Ctrl+End", key(rt::KeyCtrlEnd), {"ScrollBottom 1"}},
      {"alerted Insert", key(rt::KeyInsert), {"AlertKey 1 key 0x2D"}},
      {"typed letter", key('K'), {"AlertKey 1 key 0x4B"}},
      {"wheel up 2", [&] { return screen_->Wheel(w, 1, 2); }, {"ScrollUp 1", "ScrollUp 1"}},
      {"wheel down", [&] { return screen_->Wheel(w, 1, -1); }, {"ScrollDown 1"}},
      {"bar line down", [&] { return screen_->PressScrollBar(w, 1, rt::ScrollPart::LineDown); },
       {"ScrollDown 1"}},
      {"bar page up", [&] { return screen_->PressScrollBar(w, 1, rt::ScrollPart::PageUp); },
       {"PageUp 1"}},
      {"thumb", [&] { return screen_->DragThumb(w, 1, 70); }, {"ScrollDrag 1 pos 70"}},
      {"click row 2", [&] { return screen_->ClickCell(w, 1, 2, 1); }, {"NewSelection 1"}},
      {"double click", [&] { return screen_->DoubleClickCell(w, 1, 3, 2); },
       {"NewSelection 1", "AlertKey 1 key 0x5"}},
      {"right click", [&] { return screen_->RightClickCell(w, 1, 1, 1); },
       {"AlertKey 1 key 0x82 row 1"}},
  };
  for (const Case& c : cases) {
    // An action returns false when the screen refuses the input, and LastRefusal then tells why.
    ASSERT_TRUE(c.act()) << c.what << ": " << screen_->LastRefusal();
    // The handler runs on another thread; without this wait the log could be read before the
    // events were handled.
    Settle();
    EXPECT_THAT(log.Take(), ElementsAreArray(c.events)) << c.what;
  }
  // The clicks moved the highlight; scroll events did not.
  EXPECT_EQ(screen_->ListHighlightedRow(w, 1), 3);
}

TEST_F(EventsTest, ListThatScrollsItselfMovesItsHighlight) {
  ListWindow lw;
  rt::WindowDef def = lw.Def();
  // The list was added first, so it is controls[0]. Without the immediate attribute it handles the
  // scrolling keys itself and reports the new choice.
  def.controls[0].immediate = false;
  Log log;
  auto closing = Closing();
  int w = Run(def, [&] {
    if (rt::CurrentEvent() == rt::EventNewSelection) log.Add(std::to_string(rt::Choice(1)));
    return 0;
  }, [] { rt::Select(1, 1); });
  // From row 1 the keys lead to 2 and 3, the third Down raises nothing, and Ctrl+Home goes back to
  // 1.
  screen_->PressKey(w, rt::KeyDown, 1);
  screen_->PressKey(w, rt::KeyDown, 1);
  screen_->PressKey(w, rt::KeyDown, 1);  // at the last row: nothing
  screen_->PressKey(w, rt::KeyCtrlHome, 1);
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("2", "3", "1"));
}

TEST_F(EventsTest, WindowRaisesOpenSizeAndFocusEventsAsItOpens) {
  ListWindow lw;
  Log log;
  auto closing = Closing();
  Run(lw.Def(), [&] {
    log.Add(Describe());
    return 0;
  });
  // The log is read with no Settle in between, so this counts on Run returning after the opening
  // events have been handled.
  EXPECT_THAT(log.Take(), ElementsAre("OpenWindow", "Sized", "GainFocus"));
}

TEST_F(EventsTest, CloseRequestClosesOnlyWithDefaultProcessing) {
  ListWindow lw;
  // Both are atomic because the handler uses them on the window's thread while the test reads and
  // sets them on its own.
  std::atomic<bool> refuse{true};
  std::atomic<int> closes{0};
  auto closing = Closing();
  int w = Run(lw.Def(), [&] {
    if (rt::CurrentEvent() != rt::EventCloseWindow) return 0;
    ++closes;
    // A result of 1 consumes the close request and so skips the default processing that would
    // close the window; 0 lets it go ahead.
    return refuse.load() ? 1 : 0;
  });
  ASSERT_TRUE(screen_->CloseWindow(w));
  Settle();
  EXPECT_EQ(closes.load(), 1);
  EXPECT_NE(screen_->Window(w), nullptr) << "a consumed close request leaves the window open";
  // The same handler now lets the request through, so the second attempt differs from the first by
  // this flag alone.
  refuse = false;
  ASSERT_TRUE(screen_->CloseWindow(w));
  Settle();
  EXPECT_EQ(screen_->Window(w), nullptr);
  EXPECT_TRUE(rt::WaitAllThreadsEnded(5s)) << "the loop ended with the window";
}

TEST_F(EventsTest, NestedLoopsShareTheWindowAndRestoreTheOuterEvent) {
  ListWindow lw;
  rt::WindowDef def = lw.Def();
  def.Add(rt::ControlDef::Button(3, "?INNER", "&Inner", {50, 90, 40, 14}));
  Log log;
  auto closing = Closing();
  int w = Run(def, [&] {
    if (rt::CurrentEvent() != rt::EventAccepted) return 0;
    if (rt::Accepted() == 3) {
      log.Add("inner starts");
      {
        // With no argument the loop works on the current target window, the one the outer loop is
        // already serving.
        rt::AcceptLoop inner;  // the target: this window
        while (inner.Next()) {
          if (rt::CurrentEvent() == rt::EventAccepted) {
            log.Add("inner " + Describe());
            if (rt::Accepted() == 2) {
              // Ends the inner loop alone, since an outer loop on the same window is still
              // running. The continue skips the Done(0) below, so each Next is answered once.
              inner.Done(-1);
              continue;
            }
          }
          inner.Done(0);
        }
      }
      // Leaving the inner loop brings back the event the outer one was handling: Describe gives
      // Accepted 3 again although the last event seen inside was Accepted 2.
      log.Add("outer again " + Describe());
      return 0;
    }
    log.Add("outer " + Describe());
    return 0;
  });
  screen_->Click(w, 3);
  // Waits until the inner loop is running; the next two presses are meant for it.
  Settle();
  screen_->Click(w, 3);  // a press while the inner loop runs is the inner loop's
  screen_->Click(w, 2);  // leaves the inner loop; the window stays
  Settle();
  // The same button that ended the inner loop now reaches the outer handler, which shows that the
  // window is being served again.
  screen_->Click(w, 2);
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("inner starts", "inner Accepted 3", "inner Accepted 2",
                                      "outer again Accepted 3", "outer Accepted 2"));
  EXPECT_NE(screen_->Window(w), nullptr);
}

TEST_F(EventsTest, ClosingTheWindowEndsEveryLoopOnIt) {
  ListWindow lw;
  Log log;
  auto closing = Closing();
  int w = Run(lw.Def(), [&] {
    if (rt::Accepted() == 2) {
      rt::AcceptLoop inner;
      while (inner.Next()) inner.Done(0);
      // Reached when Next returns false because the window was closed. The Done(0) in the loop is
      // what lets the close request take effect.
      log.Add("inner ended");
    }
    return 0;
  });
  screen_->Click(w, 2);
  Settle();
  screen_->CloseWindow(w);
  Settle();
  // The thread can end only if the outer loop stopped too, so this covers the loop that writes
  // nothing to the log.
  EXPECT_TRUE(rt::WaitAllThreadsEnded(5s));
  EXPECT_THAT(log.Take(), ElementsAre("inner ended"));
}

TEST_F(EventsTest, LeavingTheOutermostLoopClosesTheWindow) {
  ListWindow lw;
  auto closing = Closing();
  // The handler's result goes to Done, and -1 at the outermost loop closes the window along with
  // it.
  int w = Run(lw.Def(), [&] { return rt::Accepted() == 2 ? -1 : 0; });
  screen_->Click(w, 2);
  Settle();
  EXPECT_EQ(screen_->Window(w), nullptr);
}

// SELECT(0): every usable entry is accepted in turn, then EventCompleted.
class AcceptAllTest : public UiTest {
 protected:
  // The hidden third entry is there to be passed over, and the button gives handlers something to
  // start the pass from. The entries refer to the fixture's variables, so a test can set a value
  // before the window opens and read it afterwards.
  rt::WindowDef Def() {
    rt::WindowDef w = rt::WindowDef::Window("Form", {0, 0, 200, 100});
    w.Add(rt::ControlDef::Entry(1, "?A", "@s10", {4, 4, kW, 10}, vars_[a_]));
    w.Add(rt::ControlDef::Entry(2, "?B", "@n6.2", {4, 20, kW, 10}, vars_[b_]));
    w.Add(rt::ControlDef::Entry(3, "?C", "@s10", {4, 36, kW, 10}, vars_[c_])).Hidden();
    w.Add(rt::ControlDef::Button(4, "?SAVE", "&Save", {4, 60, 40, 14}));
    return w;
  }
  static constexpr int kW = 60;
  static constexpr int kCheck = 0x500;  // a program's own event
  // Has to stay above the three indexes: members are initialised in the order of declaration, and
  // their initialisers call it.
  Vars vars_;
  int a_ = vars_.String("A", 10);
  int b_ = vars_.Decimal("B", 7, 2);
  int c_ = vars_.String("C", 10);
};

TEST_F(AcceptAllTest, AcceptsEveryShownEntryThenCompletes) {
  Log log;
  auto closing = Closing();
  int w = Run(Def(), [&] {
    int e = rt::CurrentEvent();
    if (e == rt::EventAccepted || e == rt::EventCompleted || e == rt::EventRejected) {
      // The property reads 1 during a pass and is empty outside it, so the log tells an entry
      // accepted by the pass from one accepted by leaving it.
      log.Add(Describe() + " all=" + rt::GetProp(0, rt::PropAcceptAll));
    }
    // Starts the pass from inside the handler of Save; its events arrive after this handler has
    // returned.
    if (e == rt::EventAccepted && rt::Accepted() == 4) rt::Select(0);
    return 0;
  });
  // Going on to entry 2 accepts entry 1, and the click on Save accepts entry 2 before the button
  // itself. That explains the first three events; the pass then adds both entries again, skips the
  // hidden one and completes with the property already cleared.
  screen_->TypeText(w, 1, "hello");
  screen_->TypeText(w, 2, "12.5");  // typed, never tabbed out of
  screen_->Click(w, 4);
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("Accepted 1 all=", "Accepted 2 all=", "Accepted 4 all=",
                                      "Accepted 1 all=1", "Accepted 2 all=1", "Completed all="));
  EXPECT_EQ(vars_[b_].Text(), "12.5");
  // The variable holds 12.5, while the screen shows it through @n6.2: six characters with two
  // decimals, hence the leading blank.
  EXPECT_EQ(screen_->Control(w, 2)->text, " 12.50");
}

TEST_F(AcceptAllTest, RejectedEntryStopsThePassWithoutCompletion) {
  Log log;
  auto closing = Closing();
  vars_[b_].SetText("3");
  int w = Run(Def(), [&] {
    int e = rt::CurrentEvent();
    // The pass starts from a posted event, not a click, because a click would take the focus off
    // entry 2 and have its text checked before the pass began.
    if (e == kCheck) rt::Select(0);
    if (e == rt::EventAccepted || e == rt::EventCompleted || e == rt::EventRejected) {
      log.Add(Describe());
    }
    return 0;
  });
  EXPECT_EQ(screen_->Control(w, 2)->text, "  3.00");
  screen_->TypeText(w, 2, "12x");
  Settle();
  rt::Start([w] { rt::Post(kCheck, 0, 0, w); });
  Settle();
  // Entry 1 passes, entry 2 stops the pass, and no Completed event follows.
  EXPECT_THAT(log.Take(), ElementsAre("Accepted 1", "Rejected 2"));
  EXPECT_EQ(vars_[b_].Text(), "3") << "the variable keeps its value";
  EXPECT_EQ(screen_->Control(w, 2)->text, "12x") << "and the screen what was typed";
}

// A refused entry says why in the window's status text: what was typed and,
// where the other way of writing decimals was used, the way that reads.
TEST_F(AcceptAllTest, ARefusedEntrySaysWhy) {
  Vars vars;
  const int money = vars.Decimal("MONEY", 7, 2);
  rt::WindowDef def = rt::WindowDef::Window("Numbers", {0, 0, 200, 60});
  def.Add(rt::ControlDef::Entry(1, "?MONEY", "@n-_9.2", {4, 4, kW, 10}, vars[money]));
  // Gives Tab somewhere to go: the text in the first entry is checked when the focus leaves it.
  // Both entries share one variable.
  def.Add(rt::ControlDef::Entry(2, "?NEXT", "@n-_9.2", {4, 20, kW, 10}, vars[money]));
  auto closing = Closing();
  int w = Run(def, [] { return 0; });
  // The reasons differ by kind. A comma at a point station gets the other spelling suggested, text
  // that is no number gets a general hint, 2.675 has three decimals where two are kept, and the
  // nine digits do not fit a decimal of seven digits.
  struct Case {
    char decimal;
    int control;
    const char* typed;
    const char* why;
  } cases[] = {
      {'.', 1, "12,5", "12,5 is not a number here: use 12.5"},
      {',', 1, "12.5", "12.5 is not a number here: use 12,5"},
      {'.', 1, "1e9", "1e9 is not a number here: type digits, with . before the decimals"},
      {'.', 1, "abc", "abc is not a number here: type digits, with . before the decimals"},
      {'.', 1, "2.675", "2.675 has more decimals than this field keeps (2)"},
      {'.', 1, "123456789", "123456789 is too large for this field"},
  };
  for (const Case& c : cases) {
    // The grouping character is set to whichever of the two is not the decimal one, so they cannot
    // coincide.
    rt::SetStationSeparators(rt::NumberSeparators{c.decimal, c.decimal == '.' ? ',' : '.'});
    ASSERT_TRUE(screen_->TypeText(w, c.control, c.typed));
    ASSERT_TRUE(screen_->PressKey(w, rt::KeyTab, c.control));
    Settle();
    EXPECT_EQ(screen_->Window(w)->statusText, c.why) << c.typed;
  }
  // The setting belongs to the station and not to this window, so it is put back for the tests
  // that run later.
  rt::SetStationSeparators(std::nullopt);
}

// What a number entry stores: a whole-number variable takes the number as
// its picture shows it, a decimal one refuses decimals it cannot keep, and
// text left as shown reads back whatever the station's separators.
TEST_F(AcceptAllTest, NumberEntriesStoreWhatTheyShowOrRefuse) {
  Vars vars;
  const int whole = vars.Long("WHOLE");
  const int money = vars.Decimal("MONEY", 7, 2);
  rt::WindowDef def = rt::WindowDef::Window("Numbers", {0, 0, 200, 60});
  def.Add(rt::ControlDef::Entry(1, "?WHOLE", "@n-_6", {4, 4, kW, 10}, vars[whole]));
  def.Add(rt::ControlDef::Entry(2, "?MONEY", "@n12.2", {4, 20, kW, 10}, vars[money]));
  Log log;
  auto closing = Closing();
  vars[money].SetText("1234.5");
  int w = Run(def, [&] {
    const int e = rt::CurrentEvent();
    if (e == rt::EventAccepted || e == rt::EventRejected) log.Add(Describe());
    // Display first redraws the entries from their variables, so the pass that follows works on
    // text exactly as the pictures show it.
    if (e == kCheck) {
      rt::Display();
      rt::Select(0);
    }
    return 0;
  });
  // The whole number is rounded with halves away from zero: 12.7 gives 13, -12.5 gives -13 and
  // 12.4 gives 12. The order matters for the second entry: its refusals expect the starting 1234.5
  // to be still there, so the accepted 2.67 comes last.
  struct Case {
    int control;
    const char* typed;
    const char* event;
    const char* stored;
  } cases[] = {
      {1, "12.7", "Accepted 1", "13"},   {1, "-12.5", "Accepted 1", "-13"},
      {1, "12.4", "Accepted 1", "12"},   {2, "0.004", "Rejected 2", "1234.5"},
      {2, "2.675", "Rejected 2", "1234.5"}, {2, "2.67", "Accepted 2", "2.67"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(screen_->TypeText(w, c.control, c.typed));
    ASSERT_TRUE(screen_->PressKey(w, rt::KeyTab, c.control));
    Settle();
    // Looks for the one event among any others, since moving between the entries may raise more.
    EXPECT_THAT(log.Take(), ::testing::Contains(c.event)) << c.typed;
    EXPECT_EQ(vars[c.control == 1 ? whole : money].Text(), c.stored) << c.typed;
  }
  // "1,234.50" as shown, accepted untouched at a decimal-comma station.
  vars[money].SetText("1234.5");
  // The separators change after the window has opened, so the entry is read back under other rules
  // than those it started with.
  rt::SetStationSeparators(rt::NumberSeparators{',', '.'});
  rt::Start([w] { rt::Post(kCheck, 0, 0, w); });
  Settle();
  rt::SetStationSeparators(std::nullopt);
  EXPECT_THAT(log.Take(), ::testing::Contains("Accepted 2"));
  EXPECT_EQ(vars[money].Text(), "1234.5");
  // The picture keeps its own comma and point whatever the station uses, padded to twelve
  // characters.
  EXPECT_EQ(screen_->Control(w, 2)->text, "    1,234.50");
}

TEST_F(AcceptAllTest, SelectingAControlStopsThePass) {
  Log log;
  auto closing = Closing();
  int w = Run(Def(), [&] {
    int e = rt::CurrentEvent();
    if (e == rt::EventAccepted && rt::Accepted() == 4) rt::Select(0);
    // A check of entry 1 fails: the handler puts the focus back on it.
    if (e == rt::EventAccepted && rt::Accepted() == 1 && rt::GetProp(0, rt::PropAcceptAll) == "1") {
      rt::Select(1);
    }
    if (e == rt::EventAccepted || e == rt::EventCompleted) log.Add(Describe());
    return 0;
  });
  screen_->Click(w, 4);
  Settle();
  // Entry 2 is not accepted and no Completed follows, so the Select(1) in the handler ended the
  // pass.
  EXPECT_THAT(log.Take(), ElementsAre("Accepted 4", "Accepted 1"));
  EXPECT_TRUE(screen_->Control(w, 1)->focused);
}

// Posts and notifications between threads.
class PostTest : public UiTest {};

TEST_F(PostTest, PostReachesAControlOfAnotherThreadsWindow) {
  ListWindow lw;
  Log log;
  auto closing = Closing();
  int w = Run(lw.Def(), [&] {
    // The thread number is logged to show where the handler runs, whoever posted the event.
    if (rt::CurrentEvent() == rt::EventAccepted) log.Add(Describe() + " thread " + std::to_string(rt::Thread()));
    int code = 0, from = 0;
    std::int64_t param = 0;
    // Returns true when the current event is a notification and fills in the three values: its
    // code, the sending thread and the parameter.
    if (rt::Notification(&code, &from, &param)) {
      log.Add("notify " + std::to_string(code) + " from " + std::to_string(from) + " param " +
              std::to_string(param));
    }
    return 0;
  });
  int owner = screen_->Window(w)->thread;
  std::atomic<int> poster{0};
  // The lambda uses the test's locals by reference, so the Settle below also has to come before
  // they go out of scope.
  rt::Start([&] {
    poster = rt::Thread();
    EXPECT_TRUE(rt::Post(rt::EventAccepted, 2, 0, w));   // by window
    // The parameter needs more than 32 bits, so a cut on the way would show in the log.
    EXPECT_TRUE(rt::Notify(7, owner, 1234567890123));    // by thread
  });
  Settle();
  // The posted event ran on the thread that owns the window, while the notification names the
  // thread that sent it.
  EXPECT_THAT(log.Take(), ElementsAre("Accepted 2 thread " + std::to_string(owner),
                                      "notify 7 from " + std::to_string(poster.load()) +
                                          " param 1234567890123"));
}

TEST_F(PostTest, PostToAnEndedThreadIsDropped) {
  // The wait makes sure that the number belongs to a thread that has ended before anything is
  // posted to it.
  int ended = rt::Start([] {});
  ASSERT_TRUE(rt::WaitAllThreadsEnded(5s));
  // Both start with the value that would fail the checks, so the test cannot pass if the second
  // thread never gets to set them.
  std::atomic<bool> posted{true};
  std::atomic<int> code{0};
  rt::Start([&] {
    posted = rt::Post(rt::EventAccepted, 1, ended);
    // Read right after the Post and on the same thread, so that it is the code of that call.
    code = rt::ErrorCodeNow();
  });
  ASSERT_TRUE(rt::WaitAllThreadsEnded(5s));
  EXPECT_FALSE(posted.load());
  EXPECT_NE(code.load(), 0);
}

TEST_F(PostTest, EventsForAnotherWindowWaitUntilItsLoopRuns) {
  ListWindow lw;
  Log log;
  auto closing = Closing();
  int first = Run(lw.Def(), [&] {
    // The handler does not return until the dialog is closed, so in the meantime the first
    // window's own loop takes no events.
    if (rt::Accepted() == 2) {
      // A dialog on the same thread; meanwhile the first window is posted to.
      rt::WindowDef d = rt::WindowDef::Window("Dialog", {10, 10, 100, 50});
      d.Add(rt::ControlDef::Button(9, "?CLOSE", "&Close", {4, 4, 40, 14}));
      int dlg = rt::Open(d);
      rt::AcceptLoop loop(dlg);
      while (loop.Next()) {
        // This would log an event meant for the first window if the dialog's loop were wrongly
        // given it.
        if (rt::CurrentEvent() == rt::EventAccepted) log.Add("dialog " + Describe());
        loop.Done(rt::Accepted() == 9 ? -1 : 0);
      }
      log.Add("dialog closed");
    } else if (rt::CurrentEvent() == rt::EventAccepted) {
      log.Add("first " + Describe());
    }
    return 0;
  });
  screen_->Click(first, 2);
  Settle();
  int dialog = screen_->FindWindow("Dialog");
  ASSERT_NE(dialog, 0);
  // Posted while the dialog's loop is the one running; the event names the first window and
  // therefore has to wait.
  rt::Start([&] { rt::Post(rt::EventAccepted, 1, 0, first); });
  Settle();
  screen_->Click(dialog, 9);
  Settle();
  // The posted event comes last: it was kept through the dialog and handled once the outer loop
  // ran again.
  EXPECT_THAT(log.Take(), ElementsAre("dialog Accepted 9", "dialog closed", "first Accepted 1"));
  EXPECT_EQ(screen_->Window(dialog), nullptr);
}

}  // namespace
}  // namespace rt_ui_test

namespace rt_ui_test {
namespace {

TEST_F(EventsTest, TimerRaisesEventTimerWhileTheLoopWaits) {
  std::atomic<int> ticks{0};
  rt::Start([&] {
    rt::WindowDef def = rt::WindowDef::Window("Ticking", {0, 0, 50, 50});
    def.timer = 1;  // every hundredth of a second
    rt::AcceptLoop loop(rt::Open(def));
    while (loop.Next()) {
      // The count goes up for timer events alone, because the right side of the && is not
      // evaluated for others. The third tick leaves the loop, and the continue keeps Done from
      // being called twice.
      if (rt::CurrentEvent() == rt::EventTimer && ++ticks == 3) {
        loop.Done(-1);
        continue;
      }
      loop.Done(0);
    }
  });
  ASSERT_TRUE(rt::WaitAllThreadsEnded(5s));
  EXPECT_EQ(ticks.load(), 3);
}

TEST_F(EventsTest, ShiftTabGoesBackAndSkipsWhatCannotTakeTheFocus) {
  rt::WindowDef def = rt::WindowDef::Window("Form", {0, 0, 100, 60});
  def.Add(rt::ControlDef::Button(1, "?A", "&A", {}));
  def.Add(rt::ControlDef::Prompt(2, "?P", "Prompt", {}));
  def.Add(rt::ControlDef::Button(3, "?B", "&B", {})).Disabled();
  def.Add(rt::ControlDef::Button(4, "?C", "&C", {}));
  Log log;
  auto closing = Closing();
  int w = Run(def, [&] {
    if (rt::CurrentEvent() == rt::EventSelected) log.Add(Describe());
    return 0;
  });
  // The focus starts on 1. Going back wraps round to 4, then passes the disabled button 3 and the
  // prompt 2 to reach 1, and wraps to 4 again.
  for (int i = 0; i < 3; ++i) screen_->PressKey(w, rt::KeyShiftTab);
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("Selected 4", "Selected 1", "Selected 4"));
}

}  // namespace
}  // namespace rt_ui_test

namespace rt_ui_test {
namespace {

TEST_F(EventsTest, ScrollBarTakesInputOnlyWhileShown) {
  ListWindow lw;
  Log log;
  auto closing = Closing();
  int w = Run(lw.Def(), [&] {
    if (rt::CurrentEvent() == rt::EventScrollDown) log.Add(Describe());
    return 0;
  });
  // Call makes the change from the window's side, after which both kinds of scroll bar input are
  // refused.
  Call(w, [] { rt::SetProp(1, rt::PropVScroll, 0L); });
  EXPECT_FALSE(screen_->PressScrollBar(w, 1, rt::ScrollPart::LineDown));
  EXPECT_FALSE(screen_->DragThumb(w, 1, 50));
  Call(w, [] { rt::SetProp(1, rt::PropVScroll, 1L); });
  EXPECT_TRUE(screen_->PressScrollBar(w, 1, rt::ScrollPart::LineDown));
  Settle();
  // The single event comes from the press after the bar was shown again; the two refused inputs
  // raised none.
  EXPECT_THAT(log.Take(), ElementsAre("ScrollDown 1"));
  // The picture of the window shows the rows through their pictures.
  std::string dump = screen_->Dump(w);
  EXPECT_NE(dump.find("| A2 | 20 |"), std::string::npos) << dump;
  EXPECT_NE(dump.find("| SKU | Qty |"), std::string::npos) << dump;
}

}  // namespace
}  // namespace rt_ui_test
