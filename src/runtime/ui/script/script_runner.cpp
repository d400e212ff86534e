/*
 * Plays a parsed script against a ScriptScreen one step at a time and stops at the first step that
 * fails. RunText parses the text and hands it to Run, which puts every Step between two Idle
 * waits. Step first deals with actions that need no target window; for the rest it finds the
 * window, then the control, and then gives the input or compares what is shown. The target
 * caption, its ordinal and the timeout are members that carry over from one step to the next, so
 * the order of steps matters. Failure travels up as false with the reason in result.message, and
 * Run adds the line number.
 */
#include "runtime/ui/script/script_runner.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "runtime/core/idle.h"
#include "runtime/ui/format/menu_text.h"
#include "runtime/ui/script/key_names.h"
#include "runtime/ui/script/script_parser.h"
#include "runtime/ui/script/script_screen.h"

namespace rt {

namespace {

// Text made only of blanks gives "", because the first loop then moves b up to e. The casts to
// unsigned char are needed because std::isspace is undefined for negative char values, which bytes
// above 127 can be.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// What a person reads: "&&" shows as "&", a lone '&' marks the mnemonic.
std::string WithoutMnemonics(const std::string& s) { return DisplayText(s); }

// A message box text breaks lines at '|'; a script may write either.
std::string MessageText(std::string s) {
  // ExpectMessage passes both the shown and the wanted text through here, so "Save\nchanges?" in a
  // script matches a box holding "Save|changes?".
  for (char& c : s)
    if (c == '\n') c = '|';
  return s;
}

// Lists the actions for which Step makes the target window active first. Activate, Dump and the
// expectations are left out, so looking at a window does not change which one is active. A new
// input action must be added here, or it is sent to its window without that activation.
bool IsInput(Action a) {
  switch (a) {
    case Action::Menu:
    case Action::Type:
    case Action::Key:
    case Action::Click:
    case Action::DoubleClick:
    case Action::RightClick:
    case Action::Wheel:
    case Action::Tab:
    case Action::Resize:
    case Action::Close:
      return true;
    default:
      return false;
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Builds the lists in failure messages: {"A", "B"} becomes "A" "B" with the quotes kept, and an
// empty list reads as none, without quotes, so it can't be mistaken for an entry.
std::string QuotedList(const std::vector<std::string>& v) {
  if (v.empty()) return "none";
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " ") + Quoted(s);
  return out;
}

std::string Line(int line) { return "line " + std::to_string(line) + ": "; }

}  // namespace

// Only a reference to the screen is kept, so the screen must outlive the runner. timeout_ gets its
// value in Run, before the first wait reads it.
ScriptRunner::ScriptRunner(ScriptScreen& presenter, ScriptOptions options)
    : presenter_(presenter), options_(std::move(options)) {}

ScriptResult ScriptRunner::RunText(std::string_view text) {
  ParsedScript parsed = ScriptParser::Parse(text);
  if (!parsed.ok) {
    // A fresh ScriptResult has ok == false, so filling in the line and the message is enough to
    // report failure.
    ScriptResult r;
    r.failedLine = parsed.errorLine;
    r.message = parsed.error;
    return r;
  }
  if (parsed.script.steps.empty()) {
    // A run that checks nothing must not pass as though it had.
    ScriptResult r;
    // failedLine stays 0 here because no line is to blame; callers must test ok, not failedLine,
    // to learn whether a run passed. The check is made only here: Run called directly with an
    // empty script returns ok.
    r.message = "the script has no steps";
    return r;
  }
  return Run(parsed.script);
}

ScriptResult ScriptRunner::Run(const Script& script) {
  ScriptResult result;
  // Resets what an earlier run may have left behind, so one runner can play several scripts, each
  // starting on the active window with the timeout from the options.
  caption_.clear();
  ordinal_ = 1;
  timeout_ = options_.idleTimeout;
  for (const ScriptStep& step : script.steps) {
    // Traced before the first wait, so when the program hangs the last traced line is the step
    // that was waiting.
    if (options_.trace) options_.trace(Line(step.line) + step.source);
    // The order relies on short-circuiting: a step runs only on an idle program, and the second
    // wait runs only if the step passed. A program that doesn't settle after a step is thus
    // charged to that step, not to the next one. Output gathered by earlier dump steps stays in
    // the result on failure.
    if (!Idle(step, result) || !Step(step, result) || !Idle(step, result)) {
      result.failedLine = step.line;
      return result;
    }
    if (options_.settled) options_.settled(step.line);
  }
  result.ok = true;
  return result;
}

// Waits up to the current timeout. On failure it folds the busy report into a single line:
// trailing newlines are dropped and inner ones become ';', so "a\nb\n" is shown as (a;b).
bool ScriptRunner::Idle(const ScriptStep& step, ScriptResult& result) {
  if (presenter_.WaitIdle(timeout_)) return true;
  std::string busy = BusyReport();
  while (!busy.empty() && busy.back() == '\n') busy.pop_back();
  for (char& c : busy)
    if (c == '\n') c = ';';
  result.message = Line(step.line) + "program did not become idle within " +
                   std::to_string(timeout_.count()) + " ms" +
                   (busy.empty() ? "" : " (" + busy + ")");
  return false;
}

// Looks the window up afresh for each step and keeps only the caption and ordinal, never an id. A
// window that was closed and opened again under the same caption is therefore found again. With no
// caption set, the target is whichever window is active at that moment. An id of 0 means none.
bool ScriptRunner::TargetWindow(int& window, std::string& why) const {
  if (caption_.empty()) {
    window = presenter_.ActiveWindow();
    if (window == 0) why = "no window is open";
    return window != 0;
  }
  window = presenter_.FindWindow(caption_, ordinal_);
  if (window != 0) return true;
  std::vector<std::string> open;
  for (const ScriptScreen::WindowInfo& w : presenter_.Windows()) open.push_back(w.caption);
  // The ordinal is named only when it is above 1, as in: window "Orders" 2 is not open. The open
  // captions follow, to make a misspelt name easy to spot.
  why = "window " + Quoted(caption_) + (ordinal_ > 1 ? " " + std::to_string(ordinal_) : "") +
        " is not open (open: " + QuotedList(open) + ")";
  return false;
}

// Turns a reference into a control number, with 0 meaning not found. A number is only checked for
// existence and a use name is looked up by the screen. A text is compared with mnemonics removed
// on both sides, so "Close" finds a button whose text is "&Close".
bool ScriptRunner::ResolveControl(int window, const ControlRef& ref, int& number,
                                  std::string& why) const {
  number = 0;
  switch (ref.by) {
    case ControlRef::By::Number:
      if (presenter_.Control(window, ref.number)) number = ref.number;
      break;
    case ControlRef::By::Use:
      number = presenter_.ControlNumber(window, ref.name);
      break;
    case ControlRef::By::Text: {
      // A person means the control they can see; a hidden one with the same
      // text is only a fallback.
      std::string wanted = WithoutMnemonics(ref.name);
      int hidden = 0;
      for (const ScriptScreen::ControlInfo& c : presenter_.Controls(window)) {
        if (Trim(WithoutMnemonics(c.text)) != wanted) continue;
        if (c.visible) {
          // The first visible match ends the search, even if a hidden one came before it.
          number = c.number;
          break;
        }
        // Keeps the first hidden match only; it is used if the loop ends without a visible one.
        if (hidden == 0) hidden = c.number;
      }
      if (number == 0) number = hidden;
      break;
    }
  }
  if (number != 0) return true;
  // A window without a caption is named by its id, so the message never shows empty quotes.
  const std::string caption = presenter_.Caption(window);
  why = "window " + Quoted(caption.empty() ? std::to_string(window) : caption) + " has no control " +
        ref.Describe();
  return false;
}

// Works in two passes over the action. Each case of the first switch returns; anything it doesn't
// know falls out through default to the window and control lookup and the second switch.
bool ScriptRunner::Step(const ScriptStep& step, ScriptResult& result) {
  const std::string at = Line(step.line);
  // Always returns false, as do the two helpers built on it. That allows both "return fail(...)"
  // and "return done || refused(...)", where the message is written only if the call was refused.
  auto fail = [&](const std::string& why) {
    result.message = at + why;
    return false;
  };
  auto expected = [&](const std::string& want, const std::string& got) {
    return fail("expected " + want + ", got " + got);
  };
  auto refused = [&](const std::string& what) {
    // LastRefusal is read before anything else is asked of the screen, so the reason belongs to
    // the call that was just refused.
    std::string why = presenter_.LastRefusal();
    return fail("cannot " + what + (why.empty() ? "" : ": " + why));
  };

  // Steps that need no window.
  switch (step.action) {
    case Action::Window:
      // Sets the target for all following steps; without a text the script goes back to following
      // the active window. A named window must already be open, but it isn't activated here: that
      // happens when a later step sends it input.
      caption_ = step.texts.empty() ? std::string() : step.texts[0];
      ordinal_ = step.count;
      if (!caption_.empty()) {
        int w = 0;
        std::string why;
        if (!TargetWindow(w, why)) return fail(why);
      }
      return true;
    case Action::Timeout:
      // Takes effect at once: the wait before this step used the old limit, while the one Run
      // makes after it already uses the new one.
      timeout_ = std::chrono::milliseconds(step.count);
      return true;
    case Action::Wait:
      // Nothing to do here, since the waits Run makes around every step are the whole effect.
      return true;
    case Action::Pause:
      // Sleeps for the full time whether or not the program is idle.
      std::this_thread::sleep_for(std::chrono::milliseconds(step.count));
      return true;
    case Action::Answer: {
      // The message is fetched before answering because its caption and buttons are needed for the
      // failure text, and because a missing box deserves its own message.
      std::optional<ScriptScreen::PendingMessage> m = presenter_.Message();
      if (!m) return fail("no message box is open to answer " + Quoted(step.texts[0]));
      if (presenter_.AnswerMessage(step.texts[0])) return true;
      std::vector<std::string> labels;
      for (const MessageButton& b : m->buttons) labels.push_back(WithoutMnemonics(b.label));
      return fail("the message box " + Quoted(m->caption) + " has no button " +
                  Quoted(step.texts[0]) + " (buttons: " + QuotedList(labels) + ")");
    }
    case Action::File:
    case Action::CancelFile: {
      std::optional<ScriptScreen::PendingFileDialog> d = presenter_.FileDialog();
      if (!d) return fail("no file dialog is open");
      bool done = step.action == Action::File ? presenter_.AnswerFileDialog(step.texts[0])
                                              : presenter_.CancelFileDialog();
      if (done) return true;
      return fail("cannot answer the file dialog " + Quoted(d->caption) + ": " + presenter_.LastRefusal());
    }
    case Action::Popup:
    case Action::DismissPopup: {
      std::optional<ScriptScreen::PendingPopup> p = presenter_.Popup();
      if (!p) return fail("no popup menu is open");
      // Without a text the entry is chosen by its number in step.count, counting from 1; with a
      // text it is chosen by that text.
      bool done = step.action == Action::DismissPopup ? presenter_.DismissPopup()
                  : step.texts.empty()                 ? presenter_.ChoosePopup(step.count)
                                                       : presenter_.ChoosePopup(step.texts[0]);
      if (done) return true;
      std::string entry = step.texts.empty() ? std::to_string(step.count) : Quoted(step.texts[0]);
      return fail("cannot choose popup entry " + entry + ": " + presenter_.LastRefusal() +
                  " (entries: " + QuotedList(p->items) + ")");
    }
    case Action::ExpectMessage: {
      std::optional<ScriptScreen::PendingMessage> m = presenter_.Message();
      std::string want = "a message box " + Quoted(step.texts[0]);
      if (!m) return expected(want, "none");
      // The caption must match exactly. The text is checked only if the step gives a second
      // string, and then as a whole or, for a partial step, as a substring.
      if (m->caption != step.texts[0])
        return expected("message box caption " + Quoted(step.texts[0]), Quoted(m->caption));
      if (step.texts.size() > 1) {
        const std::string shown = MessageText(m->text), want = MessageText(step.texts[1]);
        if (step.partial ? shown.find(want) == std::string::npos : shown != want)
          return expected((step.partial ? "message text containing " : "message text ") + Quoted(step.texts[1]),
                          Quoted(m->text));
      }
      return true;
    }
    case Action::ExpectNoMessage: {
      std::optional<ScriptScreen::PendingMessage> m = presenter_.Message();
      if (m) return expected("no message box", Quoted(m->caption) + ": " + Quoted(m->text));
      return true;
    }
    case Action::ExpectPopup: {
      std::optional<ScriptScreen::PendingPopup> p = presenter_.Popup();
      if (!p) return expected("a popup menu", "none");
      std::vector<std::string> got, want;
      for (const std::string& s : p->items) got.push_back(WithoutMnemonics(s));
      for (const std::string& s : step.texts) want.push_back(WithoutMnemonics(s));
      // The whole menu is compared, so a missing, extra or reordered entry fails. Mnemonics are
      // removed on both sides.
      if (got != want) return expected("popup entries " + QuotedList(want), QuotedList(got));
      return true;
    }
    case Action::ExpectFile: {
      std::optional<ScriptScreen::PendingFileDialog> d = presenter_.FileDialog();
      if (!d) return expected("a file dialog " + Quoted(step.texts[0]), "none");
      if (d->caption != step.texts[0]) return expected("a file dialog " + Quoted(step.texts[0]), Quoted(d->caption));
      return true;
    }
    case Action::ExpectNoPopup: {
      std::optional<ScriptScreen::PendingPopup> p = presenter_.Popup();
      if (p) return expected("no popup menu", "one with " + QuotedList(p->items));
      return true;
    }
    case Action::ExpectWindows: {
      std::vector<std::string> open;
      for (const ScriptScreen::WindowInfo& w : presenter_.Windows())
        open.push_back(w.caption);
      // Comparing the sizes first keeps step.texts[i] in range. The windows must then match in the
      // order they opened, each by CaptionNames: "App" accepts "App - a.txt", but not "Apple".
      bool same = open.size() == step.texts.size();
      for (size_t i = 0; same && i < open.size(); ++i) same = CaptionNames(open[i], step.texts[i]);
      if (!same) return expected("windows " + QuotedList(step.texts), QuotedList(open));
      return true;
    }
    case Action::ExpectWindow:
    case Action::ExpectNoWindow: {
      int count = 0;
      for (const ScriptScreen::WindowInfo& w : presenter_.Windows())
        count += CaptionNames(w.caption, step.texts[0]);
      std::string got = std::to_string(count) + " open";
      if (step.action == Action::ExpectNoWindow) {
        if (count != 0) return expected("no window " + Quoted(step.texts[0]), got);
      } else if (count < step.count) {
        // step.count is a minimum: a step asking for 2 windows passes with 3 open and fails with
        // 1. ExpectNoWindow above accepts none at all.
        return expected((step.count > 1 ? std::to_string(step.count) + " windows " : "window ") +
                            Quoted(step.texts[0]),
                        got);
      }
      return true;
    }
    case Action::ExpectActive: {
      const int active = presenter_.ActiveWindow();
      const std::string caption = active ? presenter_.Caption(active) : std::string();
      std::string got = active ? Quoted(caption) : "none";
      // The test for no active window comes first because the caption is then "", which would
      // otherwise match an empty name.
      if (!active || !CaptionNames(caption, step.texts[0]))
        return expected("active window " + Quoted(step.texts[0]), got);
      return true;
    }
    default:
      break;
  }

  int window = 0;
  std::string why;
  if (!TargetWindow(window, why)) return fail(why);
  if (IsInput(step.action) && window != presenter_.ActiveWindow()) {
    // A person's input goes to the window they are looking at: clicking on
    // it makes it the active one first.
    if (!presenter_.Activate(window)) return refused("activate the window");
    // Becoming active can set the program to work. It has to settle before the control is looked
    // up below, or the lookup could see a state that is about to change.
    if (!Idle(step, result)) return false;
  }
  int control = 0;
  std::optional<ScriptScreen::ControlInfo> info;
  if (step.hasControl) {
    if (!ResolveControl(window, step.control, control, why)) return fail(why);
    // A snapshot taken once; the expectations below judge this copy. It stays empty for a step
    // without a control, so the cases that read info-> need a step that names one.
    info = presenter_.Control(window, control);
    if (!info) return fail("window has no control " + step.control.Describe());
  }
  const std::string name = step.hasControl ? step.control.Describe() : std::string();

  // A list expectation: the rows it shows.
  std::vector<std::vector<std::string>> rows;
  // Fetches the rows shown and copies out the one the step names. Rows count from 1, so row 1 is
  // rows[0]; with 2 rows shown, row 3 fails with "2 rows shown". Testing for row < 1 first keeps
  // the cast to size_t from seeing a negative number.
  auto listRow = [&](std::vector<std::string>& cells) {
    if (info->type != ControlType::List)
      return fail("control " + name + " is a " + ControlTypeName(info->type) + ", not a list");
    rows = presenter_.ListCells(window, control);
    if (step.row < 1 || static_cast<size_t>(step.row) > rows.size())
      return expected("row " + std::to_string(step.row) + " on list " + name,
                      std::to_string(rows.size()) + " rows shown");
    cells = rows[step.row - 1];
    return true;
  };

  switch (step.action) {
    case Action::Activate:
      return presenter_.Activate(window) || refused("activate the window");
    case Action::Dump: {
      std::string d = presenter_.Dump(window);
      // Ends each dump with a newline so that the next one starts on its own line; an empty dump
      // adds nothing.
      if (!d.empty() && d.back() != '\n') d += '\n';
      result.output += d;
      return true;
    }
    case Action::Menu:
      return presenter_.ChooseMenu(window, step.texts) ||
             refused("choose menu " + QuotedList(step.texts));
    case Action::Type: {
      // Without a named control the text goes to the one holding the focus, as it would for a
      // person typing.
      if (!step.hasControl) {
        for (const ScriptScreen::ControlInfo& c : presenter_.Controls(window))
          if (c.focused) control = c.number;
        if (control == 0) return fail("no control has the focus to type into");
      }
      return presenter_.TypeText(window, control, step.texts[0]) ||
             refused("type " + Quoted(step.texts[0]));
    }
    case Action::Key:
      // Window and control were resolved once, so every key of the sequence goes to the same
      // place; control 0 leaves the choice to the keyboard focus. No wait is needed before the
      // first key because the program is already idle. If a later key is refused, the earlier ones
      // have already taken effect.
      for (size_t i = 0; i < step.keys.size(); ++i) {
        // A person presses the next key only after the program has taken
        // the last one.
        if (i > 0 && !Idle(step, result)) return false;
        if (!presenter_.PressKey(window, step.keys[i], control))
          return refused("press " + KeyName(step.keys[i]));
      }
      return true;
    case Action::Click:
    case Action::DoubleClick:
    case Action::RightClick: {
      const char* verb = step.action == Action::Click         ? "click"
                         : step.action == Action::DoubleClick ? "double-click"
                                                              : "right-click";
      bool done;
      // A row of 0 or more means a list cell, with row 0 being the header; a negative row means
      // the control as a whole.
      if (step.row >= 0) {
        if (info->type != ControlType::List)
          return fail("control " + name + " is a " + ControlTypeName(info->type) +
                      ", not a list with rows");
        done = step.action == Action::Click ? presenter_.ClickCell(window, control, step.row, step.column)
               : step.action == Action::DoubleClick
                   ? presenter_.DoubleClickCell(window, control, step.row, step.column)
                   : presenter_.RightClickCell(window, control, step.row, step.column);
        return done || refused(std::string(verb) + " " + name + " row " +
                               std::to_string(step.row) + " column " +
                               std::to_string(step.column));
      }
      done = step.action == Action::Click         ? presenter_.Click(window, control)
             : step.action == Action::DoubleClick ? presenter_.DoubleClick(window, control)
                                                  : presenter_.RightClick(window, control);
      return done || refused(std::string(verb) + " " + name);
    }
    case Action::Wheel:
      return presenter_.Wheel(window, control, step.count) || refused("turn the wheel on " + name);
    case Action::Tab:
      return presenter_.ChooseTab(window, control) || refused("choose tab " + name);
    case Action::Resize:
      return presenter_.Resize(window, step.width, step.height) || refused("resize the window");
    case Action::Close:
      return presenter_.CloseWindow(window) || refused("close the window");
    case Action::ExpectCell: {
      std::vector<std::string> cells;
      if (!listRow(cells)) return false;
      if (static_cast<size_t>(step.column) > cells.size())
        return expected("column " + std::to_string(step.column) + " in row " +
                            std::to_string(step.row) + " of list " + name,
                        std::to_string(cells.size()) + " columns");
      // Columns count from 1, so column 2 reads cells[1]. Blanks around the value are ignored on
      // both sides.
      std::string got = Trim(cells[step.column - 1]);
      if (got != Trim(step.texts[0]))
        return expected("cell " + std::to_string(step.row) + "," + std::to_string(step.column) +
                            " of list " + name + " " + Quoted(step.texts[0]),
                        Quoted(got));
      return true;
    }
    case Action::ExpectRow: {
      std::vector<std::string> cells;
      if (!listRow(cells)) return false;
      std::vector<std::string> got, want;
      // Only as many leading cells are taken as the step gives texts: wanting "A" "5" passes on a
      // row "A" "5" "x". A row with fewer cells than texts leaves got shorter than want and so
      // fails.
      for (size_t i = 0; i < step.texts.size() && i < cells.size(); ++i) got.push_back(Trim(cells[i]));
      for (const std::string& s : step.texts) want.push_back(Trim(s));
      if (got != want)
        return expected("row " + std::to_string(step.row) + " of list " + name + " " +
                            QuotedList(want),
                        QuotedList(got));
      return true;
    }
    case Action::ExpectRows: {
      if (info->type != ControlType::List)
        return fail("control " + name + " is a " + ControlTypeName(info->type) + ", not a list");
      // Counts the rows on show, which can be fewer than the list has behind it, and the number
      // must match exactly.
      size_t n = presenter_.ListCells(window, control).size();
      if (n != static_cast<size_t>(step.count))
        return expected(std::to_string(step.count) + " rows shown on list " + name,
                        std::to_string(n));
      return true;
    }
    case Action::ExpectHighlighted: {
      if (info->type != ControlType::List)
        return fail("control " + name + " is a " + ControlTypeName(info->type) + ", not a list");
      int got = presenter_.ListHighlightedRow(window, control);
      // The screen reports 0 when nothing is highlighted, so a step with row 0 passes exactly in
      // that case.
      if (got != step.row)
        return expected("row " + std::to_string(step.row) + " highlighted on list " + name,
                        got == 0 ? "none" : "row " + std::to_string(got));
      return true;
    }
    case Action::ExpectText:
      // Mnemonics are not removed here, unlike in a lookup by text: an ampersand in the control's
      // text must be in the script too.
      if (Trim(info->text) != Trim(step.texts[0]))
        return expected("text of " + name + " " + Quoted(step.texts[0]), Quoted(Trim(info->text)));
      return true;
    case Action::ExpectEnabled:
      return info->enabled || expected(name + " enabled", "disabled");
    case Action::ExpectDisabled:
      return !info->enabled || expected(name + " disabled", "enabled");
    case Action::ExpectHidden:
      return !info->visible || expected(name + " hidden", "visible");
    case Action::ExpectVisible:
      return info->visible || expected(name + " visible", "hidden");
    case Action::ExpectReachable: {
      // Without a control the number is still 0, which asks the screen about every shown button of
      // the window. An empty answer means nothing is out of reach.
      const std::string why = presenter_.OutOfReach(window, control);
      return why.empty() || expected((step.hasControl ? name : std::string("every button")) + " in reach", why);
    }
    case Action::ExpectFocused: {
      if (info->focused) return true;
      std::string got = "no control focused";
      // Only for the message: looks for the control that does have the focus and names it by
      // number and, if it has one, use name.
      for (const ScriptScreen::ControlInfo& c : presenter_.Controls(window))
        if (c.focused) got = "focus on " + std::to_string(c.number) + (c.use.empty() ? "" : " " + c.use);
      return expected(name + " focused", got);
    }
    default:
      // An action that neither switch handles fails the run, so a newly added one can't pass
      // without doing anything.
      return fail("step not handled: " + step.source);
  }
}

}  // namespace rt
