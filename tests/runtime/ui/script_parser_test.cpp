/*
 * Checks how the text of a user-interface script becomes a list of steps, one for each line that
 * holds a command. ScriptParser::Parse returns either the steps or an error with its line number,
 * and a step carries an action plus the texts, control, keys and numbers that belong to it. Key
 * names are tested on their own first, since key lines in a script use the same names and
 * complaints. The tables pair a line with the step or the message it must give, and the last test
 * feeds the parser the example from the documentation.
 */
#include "runtime/ui/script/script_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/ui/equates.h"
#include "runtime/ui/script/key_names.h"

namespace rt {
namespace {

// Parses a line that must give exactly one step. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value. After a failure it returns a default step rather than indexing an
// empty list, so the caller's own checks go on and report.
ScriptStep One(const std::string& line) {
  ParsedScript p = ScriptParser::Parse(line);
  EXPECT_TRUE(p.ok) << line << ": " << p.error;
  EXPECT_EQ(p.script.steps.size(), 1u) << line;
  return p.script.steps.empty() ? ScriptStep{} : p.script.steps[0];
}

// A code is the key's base value with the modifier flags or-ed in, so the order of modifiers makes
// no difference. Letters fold to the capital, and function keys are consecutive: F5 is KeyF1 + 4.
TEST(ScriptKeyNames, NamesModifiersAndCase) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"Enter", KeyEnter},           {"enter", KeyEnter},
      {"Shift+Tab", KeyShiftTab},    {"Ctrl+Home", KeyCtrlHome},
      {"Ctrl+Shift+End", KeyCtrl | KeyShift | KeyEnd},
      {"Shift+Ctrl+End", KeyCtrl | KeyShift | KeyEnd},
      {"F1", KeyF1},                 {"F5", KeyF1 + 4},   {"f12", KeyF1 + 11},
      {"A", 'A'},                    {"a", 'A'},          {"Ctrl+c", KeyCtrl | 'C'},
      {"7", '7'},                    {"Esc", KeyEscape},  {"PgDn", KeyPgDn},
      {"Delete", KeyDelete},         {"Space", KeySpace}, {"Ctrl+Enter", KeyCtrlEnter},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ParseKeyName(c.name, &why), c.code) << c.name << ": " << why;
  }
  // The way back is compared by code, not by spelling: "enter" and "Enter" share one code, so
  // KeyName cannot return both.
  for (const Case& c : cases) EXPECT_EQ(ParseKeyName(KeyName(c.code)), c.code) << c.name;
}

// Failure is -1, with a reason that tells an unknown key from an unknown modifier: the last part
// is the key, the parts before it are modifiers. Function keys run from F1 to F12 without a
// leading zero, so F01 is refused.
TEST(ScriptKeyNames, MalformedNamesSayWhy) {
  struct Case {
    const char* name;
    // A fragment looked for anywhere in the message, so the wording around it may change.
    const char* why;
  } cases[] = {
      {"Ctrl+Hyper", "unknown key name \"Hyper\""},
      {"Hyper+A", "unknown modifier \"Hyper\""},
      {"Alt+F", "unknown modifier \"Alt\""},
      {"Ctrl+", "names no key"},
      {"Ctrl+Ctrl+A", "twice"},
      {"F13", "unknown key name"},
      {"F0", "unknown key name"},
      {"F01", "unknown key name"},
      {"", "names no key"},
      {"%", "unknown key name"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ParseKeyName(c.name, &why), -1) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

TEST(ScriptParser, CommentsBlankLinesAndLineNumbers) {
  ParsedScript p = ScriptParser::Parse(
      "# a comment\n"
      "\n"
      "   window \"Main\"   # trailing comment\r\n"
      "\t\n"
      "type \"a # not a comment\"\n"
      "close");
  ASSERT_TRUE(p.ok) << p.error;
  // Stops here if the count is off, because the lines below index the steps directly.
  ASSERT_EQ(p.script.steps.size(), 3u);
  EXPECT_EQ(p.script.steps[0].line, 3);
  // The source keeps the trailing comment but loses the indent and the carriage return of a
  // Windows line ending.
  EXPECT_EQ(p.script.steps[0].source, "window \"Main\"   # trailing comment");
  EXPECT_EQ(p.script.steps[1].line, 5);
  EXPECT_EQ(p.script.steps[1].texts, std::vector<std::string>{"a # not a comment"});
  EXPECT_EQ(p.script.steps[2].line, 6);
  EXPECT_EQ(p.script.steps[2].action, Action::Close);
}

// Inside quotes, a backslash makes the next quote or backslash an ordinary character. Empty quotes
// give one empty text, which differs from giving no text at all.
TEST(ScriptParser, QuotedStringEscapes) {
  ScriptStep s = One(R"(type "say \"hi\" \\ bye")");
  EXPECT_EQ(s.texts, std::vector<std::string>{R"(say "hi" \ bye)"});
  EXPECT_EQ(One(R"(answer "")").texts, std::vector<std::string>{""});
}

// The first character decides the kind: a digit or minus means a number, a question mark a use
// name, a quote the control's text. The question mark and the & stay in the stored name, and
// Describe puts the quotes back around a text.
TEST(ScriptParser, ControlsByNumberUseAndText) {
  ScriptStep s = One("click -2");
  EXPECT_EQ(s.control.by, ControlRef::By::Number);
  EXPECT_EQ(s.control.number, -2);
  s = One("click ?PID:SKU:5");
  EXPECT_EQ(s.control.by, ControlRef::By::Use);
  EXPECT_EQ(s.control.name, "?PID:SKU:5");
  s = One("click \"&Edit Quantity\"");
  EXPECT_EQ(s.control.by, ControlRef::By::Text);
  EXPECT_EQ(s.control.name, "&Edit Quantity");
  EXPECT_EQ(s.control.Describe(), "\"&Edit Quantity\"");
}

TEST(ScriptParser, ValidCommands) {
  using T = std::vector<std::string>;
  // The full step expected of a line, including the defaults for whatever the line leaves out.
  struct Case {
    const char* line;
    Action action;
    T texts;
    bool hasControl;
    // Row is -1 when none is given, because 0 is a row a script may name, as in "click 1 row 0".
    // Column and count default to 1. The count has a meaning per action: 250 milliseconds for
    // timeout, -3 for wheel, the second window named "List", or 0 expected rows.
    int row, column, count;
  } cases[] = {
      {"window \"Physical Inventory Listing\"", Action::Window, {"Physical Inventory Listing"}, false, -1, 1, 1},
      {"window \"List\" 2", Action::Window, {"List"}, false, -1, 1, 2},
      {"window active", Action::Window, {}, false, -1, 1, 1},
      {"activate", Action::Activate, {}, false, -1, 1, 1},
      {"timeout 250", Action::Timeout, {}, false, -1, 1, 250},
      {"wait", Action::Wait, {}, false, -1, 1, 1},
      {"dump", Action::Dump, {}, false, -1, 1, 1},
      {"menu \"&File\" \"Standard EIP Browse\"", Action::Menu, {"&File", "Standard EIP Browse"}, false, -1, 1, 1},
      {"type \"ABC\"", Action::Type, {"ABC"}, false, -1, 1, 1},
      {"type \"ABC\" into ?PID:SKU:5", Action::Type, {"ABC"}, true, -1, 1, 1},
      {"click 21", Action::Click, {}, true, -1, 1, 1},
      {"doubleclick 1 row 3", Action::DoubleClick, {}, true, 3, 1, 1},
      {"rightclick 1 row 2 column 4", Action::RightClick, {}, true, 2, 4, 1},
      {"click 1 row 0", Action::Click, {}, true, 0, 1, 1},
      {"wheel 1 -3", Action::Wheel, {}, true, -1, 1, -3},
      {"tab ?TAB2", Action::Tab, {}, true, -1, 1, 1},
      {"answer \"OK\"", Action::Answer, {"OK"}, false, -1, 1, 1},
      {"popup \"&Change\"", Action::Popup, {"&Change"}, false, -1, 1, 1},
      {"popup 3", Action::Popup, {}, false, -1, 1, 3},
      {"popup dismiss", Action::DismissPopup, {}, false, -1, 1, 1},
      {"file \"out.csv\"", Action::File, {"out.csv"}, false, -1, 1, 1},
      {"file cancel", Action::CancelFile, {}, false, -1, 1, 1},
      {"expect file \"Save as PDF\"", Action::ExpectFile, {"Save as PDF"}, false, -1, 1, 1},
      {"close", Action::Close, {}, false, -1, 1, 1},
      {"expect message \"You Should See This\" \"This is it.\"", Action::ExpectMessage, {"You Should See This", "This is it."}, false, -1, 1, 1},
      {"expect message \"Caption only\"", Action::ExpectMessage, {"Caption only"}, false, -1, 1, 1},
      {"expect no message", Action::ExpectNoMessage, {}, false, -1, 1, 1},
      {"expect popup \"a\" \"b\"", Action::ExpectPopup, {"a", "b"}, false, -1, 1, 1},
      {"expect no popup", Action::ExpectNoPopup, {}, false, -1, 1, 1},
      {"expect cell 1 2 4 \"12.00\"", Action::ExpectCell, {"12.00"}, true, 2, 4, 1},
      {"expect row 1 1 \"A\" \"B\"", Action::ExpectRow, {"A", "B"}, true, 1, 1, 1},
      {"expect rows 1 0", Action::ExpectRows, {}, true, -1, 1, 0},
      {"expect highlighted 1 0", Action::ExpectHighlighted, {}, true, 0, 1, 1},
      {"expect text ?PID:SKU:5 \"\"", Action::ExpectText, {""}, true, -1, 1, 1},
      {"expect enabled 21", Action::ExpectEnabled, {}, true, -1, 1, 1},
      {"expect disabled 21", Action::ExpectDisabled, {}, true, -1, 1, 1},
      {"expect hidden ?INSERT:2", Action::ExpectHidden, {}, true, -1, 1, 1},
      {"expect visible 5", Action::ExpectVisible, {}, true, -1, 1, 1},
      {"expect focused 1", Action::ExpectFocused, {}, true, -1, 1, 1},
      {"expect windows \"Frame\" \"List\"", Action::ExpectWindows, {"Frame", "List"}, false, -1, 1, 1},
      {"expect windows", Action::ExpectWindows, {}, false, -1, 1, 1},
      {"expect window \"List\" 2", Action::ExpectWindow, {"List"}, false, -1, 1, 2},
      {"expect no window \"List\"", Action::ExpectNoWindow, {"List"}, false, -1, 1, 1},
      {"expect active \"List\"", Action::ExpectActive, {"List"}, false, -1, 1, 1},
      {"EXPECT Enabled 21", Action::ExpectEnabled, {}, true, -1, 1, 1},
  };
  for (const Case& c : cases) {
    // One has already checked that the line parses to a single step. Comparing every field then
    // catches a number that lands in the wrong place: "expect cell 1 2 4" must give control 1, row
    // 2 and column 4.
    ScriptStep s = One(c.line);
    EXPECT_EQ(s.action, c.action) << c.line;
    EXPECT_EQ(s.texts, c.texts) << c.line;
    EXPECT_EQ(s.hasControl, c.hasControl) << c.line;
    EXPECT_EQ(s.row, c.row) << c.line;
    EXPECT_EQ(s.column, c.column) << c.line;
    EXPECT_EQ(s.count, c.count) << c.line;
  }
}

// Key names are collected in order with repeats kept, so Down twice means two presses. The word
// "on" ends the list and introduces the control; without it the step has no control.
TEST(ScriptParser, KeysInTurnAndOnAControl) {
  ScriptStep s = One("key Down Down Shift+Tab");
  EXPECT_EQ(s.keys, (std::vector<int>{KeyDown, KeyDown, KeyShiftTab}));
  EXPECT_FALSE(s.hasControl);
  s = One("key Ctrl+Home on ?BROWSE:1");
  EXPECT_EQ(s.keys, std::vector<int>{KeyCtrlHome});
  EXPECT_TRUE(s.hasControl);
  EXPECT_EQ(s.control.name, "?BROWSE:1");
  s = One("resize 400 300");
  EXPECT_EQ(s.width, 400);
  EXPECT_EQ(s.height, 300);
}

TEST(ScriptParser, BadLinesStopTheParseNamingTheLine) {
  struct Case {
    // These are C++ literals: \\n in the escape row reaches the parser as a backslash and an n,
    // while \n in other rows is a real line break.
    const char* text;
    int line;
    const char* why;
  } cases[] = {
      {"wait\nfrobnicate 3", 2, "unknown action \"frobnicate\""},
      {"key Ctrl+Hyper", 1, "unknown key name \"Hyper\""},
      {"key Enter \"x\"", 1, "without quotes"},
      {"key", 1, "key needs a key name"},
      {"key Enter on", 1, "key needs a control"},
      {"\n\ntype \"abc", 3, "unterminated quoted string"},
      {"type \"a\\nb\"", 1, "unknown escape \\n"},
      {"type \"a\"b", 1, "followed by a space"},
      {"type a\"b\"", 1, "a quote inside the word"},
      {"type", 1, "type needs the text to type"},
      {"type abc", 1, "in quotes, not abc"},
      {"type \"abc\" into", 1, "needs a control"},
      {"type \"abc\" onto 5", 1, "unexpected onto"},
      {"menu", 1, "menu needs the menu's texts"},
      {"click", 1, "click needs a control"},
      {"click SKU", 1, "SKU is not a control"},
      {"click 1 row", 1, "needs a row"},
      {"click 1 row -1", 1, "at least 0"},
      {"click 1 row x", 1, "as a number, not x"},
      {"click 1 row 1 column 0", 1, "at least 1"},
      {"click 5 extra", 1, "unexpected extra after click"},
      {"window", 1, "window needs a window caption"},
      {"window \"A\" 0", 1, "at least 1"},
      {"timeout", 1, "timeout needs milliseconds"},
      {"timeout 0", 1, "at least 1"},
      {"resize 100", 1, "needs a height"},
      {"answer", 1, "answer needs a button label"},
      {"popup", 1, "popup needs an entry"},
      {"file", 1, "file needs the file's path"},
      {"file \"a\" \"b\"", 1, "unexpected \"b\""},
      {"popup \"a\" \"b\"", 1, "unexpected \"b\""},
      {"close now", 1, "unexpected now"},
      {"expect", 1, "expect needs what to expect"},
      {"expect colour 5", 1, "unknown expectation"},
      {"expect message", 1, "needs the message box caption"},
      {"expect no", 1, "message, popup or window"},
      {"expect no window", 1, "needs a window caption"},
      {"expect cell 1 2 \"x\"", 1, "needs a column as a number"},
      {"expect row 1 2", 1, "needs the row's cell texts"},
      {"expect highlighted 1", 1, "needs a row"},
      {"expect text 5", 1, "needs the control's text"},
      {"expect enabled", 1, "needs a control"},
      {"expect windows \"A\" B", 1, "unexpected B"},
      {"\"click\" 5", 1, "starts with an action"},
  };
  for (const Case& c : cases) {
    ParsedScript p = ScriptParser::Parse(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_TRUE(p.script.steps.empty()) << c.text;
    EXPECT_EQ(p.errorLine, c.line) << c.text;
    std::string prefix = "line " + std::to_string(c.line) + ": ";
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // message begins with the line number.
    EXPECT_EQ(p.error.rfind(prefix, 0), 0u) << c.text << " -> " << p.error;
    EXPECT_NE(p.error.find(c.why), std::string::npos) << c.text << " -> " << p.error;
  }
}

// The example in the format's documentation must stay a valid script.
TEST(ScriptParser, TheDocumentedExampleParses) {
  std::string doc = std::string(RUD_DOCS_DIR) + "/scripted-user.md";
  std::ifstream in(doc);
  // Stops with the path in the message when the document cannot be opened, so that a wrong folder
  // is not mistaken for a script error.
  ASSERT_TRUE(in) << doc;
  std::stringstream text;
  text << in.rdbuf();
  std::string md = text.str();
  size_t start = md.find("## Example");
  ASSERT_NE(start, std::string::npos);
  // Looks for the first fence after the heading that has nothing behind it on its line. The
  // example's opening fence must therefore carry no language name, or the search runs on to a
  // later one.
  start = md.find("```\n", start);
  ASSERT_NE(start, std::string::npos);
  // Skips the three fence characters and the line break, so the script starts at its own first
  // line.
  start += 4;
  // The length is the distance to the closing fence. With no closing fence, substr takes the rest
  // of the document.
  std::string script = md.substr(start, md.find("```", start) - start);
  ParsedScript p = ScriptParser::Parse(script);
  EXPECT_TRUE(p.ok) << p.error;
  // A successful parse alone does not show that the right piece was cut out. Asking for at least
  // 21 steps catches an empty or shortened example; raise or lower it together with the
  // documentation.
  EXPECT_GT(p.script.steps.size(), 20u);
}

}  // namespace
}  // namespace rt
