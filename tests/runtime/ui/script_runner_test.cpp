// The runner against a small real program: windows opened on runtime
// threads through the window runtime, driven through the headless presenter.
#include "runtime/ui/script/script_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "runtime/core/runtime_thread.h"
#include "runtime/data/queue.h"
#include "runtime/data/record_layout.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/windows.h"
#include "runtime/ui/script/script_screen.h"

namespace rt {
namespace {

// A second window, on a thread of its own, that its OK button closes.
void OrderWindow() {
  // Runs as the body of a runtime thread handed to Start, so each call opens one more window with
  // the same caption and its own loop.
  WindowDef def = WindowDef::Window("Order", {kDefault, kDefault, 120, 60});
  def.Add(ControlDef::Button(1, "?OK", "&OK", {10, 10, 40, 14}));
  int w = Open(def);
  // A Done of -1 leaves the loop and so closes the window; 0 asks for the default processing,
  // which is what lets an ordinary close request end this loop too.
  AcceptLoop loop(w);
  while (loop.Next()) loop.Done(CurrentEvent() == EventAccepted && Accepted() == 1 ? -1 : 0);
}

// The program under test.  Save asks before it disables itself; accepting
// a list row offers a popup whose Remove deletes the row; Slow keeps the
// thread busy; the File menu opens an Order window.
void OrdersWindow() {
  RecordLayout layout;
  layout.AddString("ITEM", 8);
  layout.AddLong("QTY");
  // The list and the entry are given references to rows and name, locals on this thread's stack,
  // so both have to stay alive until the accept loop below has ended.
  Queue rows(layout);
  const struct {
    const char* item;
    const char* qty;
  } data[] = {{"Apple", "5"}, {"Pear", "12"}, {"Plum", "7"}};
  // What(1) and What(2) address the fields in the order the layout added them, ITEM then QTY. Each
  // pass fills both and Add stores them as a new row; QTY is a long but takes its value as text.
  for (const auto& d : data) {
    rows.What(1).SetText(d.item);
    rows.What(2).SetText(d.qty);
    rows.Add();
  }
  // Twenty bytes to match the @s20 picture of the entry that edits it.
  char name[20];
  AnyRef nameRef(name, FieldDesc{"", FieldType::String, 0, sizeof name, 0});
  // The array starts uninitialised, so it is cleared before the entry can show it or Save can read
  // it.
  nameRef.Clear();

  WindowDef def = WindowDef::Window("Orders", {kDefault, kDefault, 200, 150});
  def.resizable = true;
  // Menu items carry negative ids so that Accepted() can report them beside controls 1 to 10
  // without a clash. Exit carries StdClose and has no case in the switch below.
  def.menu.push_back(MenuDef::Menu(-1, "?FILE", "&File",
                                   {MenuDef::Item(-2, "?NEW", "&New Order"), MenuDef::Separator(),
                                    MenuDef::Item(-3, "?EXIT", "E&xit", "", StdClose)}));
  // Each column of the format gives a width, L or R for its alignment, the heading between tildes
  // and the picture between at signs: Item is 40 wide on the left, Qty 30 wide on the right.
  def.Add(ControlDef::List(1, "?LIST", {4, 4, 100, 60}, "40L~Item~@s8@30R~Qty~@n5@")).Rows(&rows);
  def.Add(ControlDef::Entry(2, "?NAME", "@s20", {110, 4, 80, 10}, nameRef));
  def.Add(ControlDef::Button(3, "?SAVE", "&Save", {110, 20, 40, 14}));
  // Hidden from the start and not shown again by this program, so scripts can check both the
  // hidden state and a refused click.
  def.Add(ControlDef::Button(4, "?DELETE", "&Delete", {150, 20, 40, 14})).Hidden();
  def.Add(ControlDef::Sheet(5, "?SHEET", {4, 70, 190, 50}));
  def.Add(ControlDef::Tab(6, "?TAB1", "&One", 5));
  def.Add(ControlDef::Tab(7, "?TAB2", "&Two", 5));
  // Parented to the second tab, so it stays hidden until that tab is chosen.
  def.Add(ControlDef::Prompt(8, "?PAGE2", "Second page", {10, 90, 60, 10})).Parent(7);
  def.Add(ControlDef::Button(9, "?CLOSE", "&Close", {150, 130, 40, 14}));
  def.Add(ControlDef::Button(10, "?SLOW", "S&low", {100, 130, 40, 14}));
  int w = Open(def);
  AcceptLoop loop(w);
  while (loop.Next()) {
    // 0 leaves the event to default processing; the Close button changes it to -1, which ends the
    // loop and the window.
    int outcome = 0;
    if (CurrentEvent() == EventAccepted) {
      switch (Accepted()) {
        case 1: {
          // The row is read before the popup starts waiting for an answer. Popup returns the
          // position of the chosen item, so 2 is Remove; Get then loads that row for Delete to act
          // on, and if Get fails nothing is deleted.
          long row = Choice(1);
          if (Popup("&Rename|&Remove") == 2 && rows.Get(row)) {
            rows.Delete();
            // The queue has changed beneath the list, so the list is drawn again.
            Display(1);
          }
          break;
        }
        case 3:
          // Brings the typed text into the variable first, since the question is built from the
          // variable and not from the screen.
          Update(2);
          // Cuts the trailing blanks. With "Ann" and 17 blanks the last non-blank is at 2, so
          // three characters are kept. With all blanks the search gives npos, npos + 1 wraps to 0,
          // and the question reads "Save ?".
          if (Message("Save " + nameRef.Text().substr(0, nameRef.Text().find_last_not_of(' ') + 1) +
                          "?",
                      "Confirm", IconQuestion, ButtonYes | ButtonNo) == ButtonYes)
            Disable(3);
          break;
        case 9:
          outcome = -1;
          break;
        case 10:
          // Sleeping inside the handler keeps the thread from getting back to its loop. The 400 ms
          // lie well above the 50 ms time-out one test sets and well below the usual 3000 ms.
          std::this_thread::sleep_for(std::chrono::milliseconds(400));
          break;
        case -2:
          // The new window gets its own thread, so this loop carries on at once and several Order
          // windows can be open together.
          Start(OrderWindow);
          break;
      }
    }
    loop.Done(outcome);
  }
}

// Gives each test a fresh headless presenter and an Orders program on its own thread. Scripts run
// on the test's thread and reach the program through the presenter. The presenter has to be
// installed before the program starts and may be removed after its threads have ended, which is
// the order SetUp and TearDown keep.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    presenter_ = HeadlessPresenter::Install();
    // Start returns 0 when no thread could be started; the assertion then keeps the test body from
    // running.
    ASSERT_NE(Start(OrdersWindow), 0);
  }
  void TearDown() override {
    // Whatever a failed script left open: answer it, then close every window.
    while (presenter_->Message()) presenter_->AnswerMessage(presenter_->Message()->buttons[0].code);
    while (presenter_->Popup()) presenter_->DismissPopup();
    // Boxes and popups go first because a handler waiting in one cannot return to its loop to take
    // the close request.
    for (const HeadlessPresenter::WindowInfo& w : presenter_->Windows()) presenter_->CloseWindow(w.id);
    // The program's threads still use the presenter while they wind down, so it is taken away
    // after they have ended.
    EXPECT_TRUE(WaitAllThreadsEnded(std::chrono::seconds(10)));
    SetPresenter(nullptr);
  }

  // Builds a new runner for each call, so no runner state passes from one script to the next; the
  // state of the program does.
  ScriptResult Run(const std::string& text) {
    ScriptOptions options;
    options.idleTimeout = std::chrono::milliseconds(3000);
    return ScriptRunner(*presenter_, options).RunText(text);
  }

  std::shared_ptr<HeadlessPresenter> presenter_;
};

TEST_F(ScriptRunnerTest, DrivesTheProgramAsAPersonWould) {
  // Controls are named by label, by number and by button text, and texts match with or without the
  // ampersand. The highlight goes from row 2 to 3 with Down, then to 1 with Up Up. Answering No
  // leaves Save enabled; Yes disables it.
  ScriptResult r = Run(R"(
    expect windows "Orders"
    expect active "Orders"
    expect rows ?LIST 3
    expect row 1 1 "Apple" "5"
    expect cell ?LIST 2 2 "12"
    expect hidden ?DELETE
    expect hidden ?PAGE2          # on the tab not chosen
    tab "&Two"
    expect visible ?PAGE2
    click ?LIST row 2
    expect highlighted ?LIST 2
    expect focused ?LIST
    key Down
    expect highlighted 1 3
    type "Ann" into ?NAME
    expect focused ?NAME
    click "Save"
    expect message "Confirm" "Save Ann?"
    answer "&No"
    expect no message
    expect enabled ?SAVE
    click ?NAME
    type "Bob"                    # into the focused entry
    expect text ?NAME "Bob"
    key Up Up on ?LIST
    expect highlighted ?LIST 1
    click 3
    expect message "Confirm" "Save Bob?"
    expect message "Confirm" containing "Bob"
    answer "Yes"
    expect disabled ?SAVE
    dump
  )");
  EXPECT_TRUE(r.ok) << r.message << "\n" << r.output;
  EXPECT_EQ(r.ExitStatus(), 0);
  // The text written by the script's dump step is collected in output and includes the window's
  // caption.
  EXPECT_NE(r.output.find("Orders"), std::string::npos) << r.output;
}

TEST_F(ScriptRunnerTest, PopupsMenusAndSeveralWindows) {
  // Removing Pear moves Plum up to row 2, and dismissing the popup removes nothing. Two windows
  // then share the caption "Order", so a number after the name picks one. Closing Orders leaves
  // the last Order open, since it runs on another thread; TearDown closes it.
  ScriptResult r = Run(R"(
    doubleclick ?LIST row 2
    expect popup "Rename" "&Remove"
    popup "Remove"
    expect no popup
    expect rows ?LIST 2
    expect row ?LIST 2 "Plum"
    doubleclick ?LIST row 1
    popup dismiss
    expect rows ?LIST 2
    menu "&File" "New Order"
    expect active "Order"
    window "Orders"               # a person clicks the Orders window again
    menu "File" "&New Order"
    expect windows "Orders" "Order" "Order"
    expect window "Order" 2
    window "Order" 2
    click "OK"
    expect windows "Orders" "Order"
    window "Orders"
    resize 300 200
    close
    expect windows "Order"
  )");
  EXPECT_TRUE(r.ok) << r.message;
}

TEST_F(ScriptRunnerTest, FailuresNameTheLineAndTheDifference) {
  // The cases run in order against one running program, so each has to leave it fit for the next:
  // a box that is left open is answered No, which keeps Save enabled.
  struct Case {
    const char* script;
    // 0 stands for a failure that belongs to no line, as with an empty script.
    int line;
    const char* message;
  } cases[] = {
      {"expect rows ?LIST 3\nexpect cell ?LIST 1 1 \"Pear\"", 2,
       "line 2: expected cell 1,1 of list ?LIST \"Pear\", got \"Apple\""},
      {"expect row ?LIST 3 \"Plum\" \"8\"", 1,
       "line 1: expected row 3 of list ?LIST \"Plum\" \"8\", got \"Plum\" \"7\""},
      {"expect row ?LIST 4 \"x\"", 1, "line 1: expected row 4 on list ?LIST, got 3 rows shown"},
      {"expect highlighted ?LIST 2", 1, "line 1: expected row 2 highlighted on list ?LIST, got"},
      {"expect text ?SAVE \"Store\"", 1, "line 1: expected text of ?SAVE \"Store\", got \"&Save\""},
      {"expect disabled 3", 1, "line 1: expected 3 disabled, got enabled"},
      {"expect visible ?DELETE", 1, "line 1: expected ?DELETE visible, got hidden"},
      {"expect message \"Confirm\"", 1, "line 1: expected a message box \"Confirm\", got none"},
      {"click 3\nexpect message \"Confirm\" \"Save Bob?\"", 2,
       "line 2: expected message text \"Save Bob?\", got \"Save ?\""},
      {"click 3\nexpect message \"Confirm\" containing \"Bob\"", 2,
       "line 2: expected message text containing \"Bob\", got \"Save ?\""},
      {"click 3\nexpect no message", 2, "line 2: expected no message box, got \"Confirm\""},
      {"click 3\nanswer \"Maybe\"", 2,
       "line 2: the message box \"Confirm\" has no button \"Maybe\" (buttons: \"Yes\" \"No\")"},
      {"answer \"OK\"", 1, "line 1: no message box is open"},
      {"popup 1", 1, "line 1: no popup menu is open"},
      {"expect windows \"Orders\" \"Order\"", 1,
       "line 1: expected windows \"Orders\" \"Order\", got \"Orders\""},
      {"expect no window \"Orders\"", 1, "line 1: expected no window \"Orders\", got 1 open"},
      {"window \"Invoices\"", 1, "line 1: window \"Invoices\" is not open (open: \"Orders\")"},
      {"click 42", 1, "line 1: window \"Orders\" has no control 42"},
      {"click ?NOPE", 1, "line 1: window \"Orders\" has no control ?NOPE"},
      {"click \"Cancel\"", 1, "line 1: window \"Orders\" has no control \"Cancel\""},
      {"click ?DELETE", 1, "line 1: cannot click ?DELETE: control 4 is hidden"},
      {"expect rows ?SAVE 1", 1, "line 1: control ?SAVE is a button, not a list"},
      {"menu \"&File\" \"Open\"", 1, "line 1: cannot choose menu \"&File\" \"Open\": no menu item"},
      {"type \"x\" into ?SAVE", 1, "line 1: cannot type \"x\": control 3 is no entry"},
      {"wait\nfrob", 2, "line 2: unknown action \"frob\""},
      {"key Ctrl+Hyper", 1, "line 1: unknown key name \"Hyper\""},
      // A script that checks nothing must not pass.
      {"", 0, "the script has no steps"},
      {"# only a comment\n\n", 0, "the script has no steps"},
      // Last: it leaves text in the entry.
      {"type \"Al\" into ?NAME\nexpect text ?NAME \"Bo\"", 2,
       "line 2: expected text of ?NAME \"Bo\", got \"Al\""},
  };
  for (const Case& c : cases) {
    ScriptResult r = Run(c.script);
    EXPECT_FALSE(r.ok) << c.script;
    EXPECT_EQ(r.ExitStatus(), 1) << c.script;
    EXPECT_EQ(r.failedLine, c.line) << c.script;
    // rfind with position 0 can match at the start alone, so this is a prefix test: the table
    // gives the beginning of the message and details after it may vary.
    EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << c.script << "\n  got: " << r.message;
    // No box is left open for the next case.
    while (presenter_->Message()) presenter_->AnswerMessage(ButtonNo);
  }
}

TEST_F(ScriptRunnerTest, TheRunStopsAtTheFirstFailure) {
  std::vector<std::string> traced;
  ScriptOptions options;
  // Collects the trace on the side, to show which steps were started; a step that fails is traced
  // as well.
  options.trace = [&](const std::string& line) { traced.push_back(line); };
  ScriptResult r =
      ScriptRunner(*presenter_, options).RunText("dump\nexpect disabled ?SAVE\nclick ?SAVE\n");
  EXPECT_EQ(r.failedLine, 2);
  EXPECT_EQ(traced, (std::vector<std::string>{"line 1: dump", "line 2: expect disabled ?SAVE"}));
  EXPECT_FALSE(presenter_->Message()) << "line 3 ran after line 2 failed";
  EXPECT_NE(r.output.find("Orders"), std::string::npos) << "dumps before the failure are kept";
}

TEST_F(ScriptRunnerTest, ABusyProgramFailsTheStepThatWaitsForIt) {
  ScriptOptions options;
  options.idleTimeout = std::chrono::milliseconds(3000);
  ScriptRunner runner(*presenter_, options);
  ScriptResult r = runner.RunText("timeout 50\nclick ?SLOW\nexpect enabled ?SAVE\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failedLine, 2);
  EXPECT_EQ(r.message.rfind("line 2: program did not become idle within 50 ms", 0), 0u) << r.message;
  // Given time, the same program settles; the next run starts from the
  // runner's own time-out, not the last script's.
  r = runner.RunText("click ?SLOW\nexpect enabled ?SAVE\n");
  // Even if the first sleep is still running when this click arrives, the two together take about
  // 800 ms, well inside 3000.
  EXPECT_TRUE(r.ok) << r.message;
}

TEST_F(ScriptRunnerTest, AClosedTargetFailsTheNextStep) {
  // The first OK closes the window the script has as its target. The target does not fall back to
  // Orders, so the second OK fails with the closed window's name.
  ScriptResult r = Run("menu \"File\" \"New Order\"\nwindow \"Order\"\nclick \"OK\"\nclick \"OK\"\n");
  EXPECT_EQ(r.failedLine, 4);
  EXPECT_EQ(r.message, "line 4: window \"Order\" is not open (open: \"Orders\")");
}

TEST(CaptionNames, AScriptNamesAWindowByItsCaptionOrItsProgramPart) {
  // A name fits the whole caption or the part before a " - " that has text after it. The split may
  // be at a later dash: "RUD Erez - a" names "RUD Erez - a - b". A mere beginning does not fit, so
  // "Order" does not name "Orders - March", and an empty name fits nothing here.
  const struct {
    const char* caption;
    const char* name;
    bool names;
  } cases[] = {
      {"RUD Erez", "RUD Erez", true},
      {"RUD Erez - /srv/count", "RUD Erez", true},
      {"RUD Erez - /srv/count", "RUD Erez - /srv/count", true},
      {"RUD Erez - a - b", "RUD Erez - a", true},
      {"RUD Erez - ", "RUD Erez", false},          // nothing after the dash
      {"RUD Erez-x", "RUD Erez", false},
      {"RUD Erezzz - x", "RUD Erez", false},
      {"Orders - March", "Order", false},
      {"RUD Erez", "RUD Erez - /srv/count", false},
      {"Count Lines", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaptionNames(c.caption, c.name), c.names) << c.caption << " / " << c.name;
  }
}

}  // namespace
}  // namespace rt
