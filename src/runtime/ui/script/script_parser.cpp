/*
 * Turns script text into steps, one line at a time, stopping at the first line that cannot be
 * read. Parse cuts out a line and has it split into tokens; the first token picks the action, and
 * a LineReader walks over the rest while the branch for that action fills the step's fields. A
 * failing read returns false and leaves its message in the LineReader; ReadStep hands that message
 * to Parse, which puts the line number in front. A branch has to check for the end of the line, or
 * leftover tokens would pass unnoticed.
 */
#include "runtime/ui/script/script_parser.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "runtime/ui/script/key_names.h"

namespace rt {

namespace {

// The quotes themselves are not kept in text, so quoted is all that tells the caption "active"
// from the keyword active.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words and quoted strings; a '#' outside quotes at the
// start of a word ends the line.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& why) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // Tested only where a token starts, so a#b stays one word while a #b drops the #b.
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          // A backslash as the last character leaves closed false, so the line is reported as
          // unterminated.
          if (i >= line.size()) break;
          char e = line[i++];
          if (e != '"' && e != '\\') {
            why = std::string("unknown escape \\") + e + " (only \\\" and \\\\)";
            return false;
          }
          // The escaped character is appended without the test for a closing quote above, so \"
          // puts a quote into the text and the string goes on.
          d = e;
        }
        t.text += d;
      }
      if (!closed) {
        why = "unterminated quoted string";
        return false;
      }
      // "a"b is refused rather than read as two tokens, but a comment may follow the closing quote
      // directly.
      if (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
          line[i] != '#') {
        why = "a quoted string must be followed by a space";
        return false;
      }
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
        if (line[i] == '"') {
          why = "a quote inside the word \"" + t.text + "\"";
          return false;
        }
        t.text += line[i++];
      }
    }
    out.push_back(std::move(t));
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The number has to fill the whole word: -2 is read, while 5x, +5 and a value too large for int
// give nullopt.
std::optional<int> ToInt(const std::string& s) {
  int v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
  return v;
}

// Reads the tokens of one line after its action word.
class LineReader {
 public:
  // Keeps a reference to the tokens, so the vector must outlive the reader. The action is copied
  // and used only in messages.
  LineReader(const std::vector<Token>& tokens, std::string action)
      : tokens_(tokens), action_(std::move(action)) {}

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  const std::string& error() const { return error_; }

  // The next token when it is the bare word w (any case).
  bool TakeWord(const char* w) {
    // Only the token is lowered, so w must be given in lower case. On a mismatch nothing is
    // consumed, which lets callers try one word after another.
    if (AtEnd() || tokens_[pos_].quoted || Lower(tokens_[pos_].text) != w) return false;
    ++pos_;
    return true;
  }
  bool PeekQuoted() const { return !AtEnd() && tokens_[pos_].quoted; }
  bool PeekWord() const { return !AtEnd() && !tokens_[pos_].quoted; }

  // Takes a quoted token only. On failure the position and out stay as they were.
  bool Text(std::string& out, const char* what) {
    if (AtEnd()) return Fail(action_ + " needs " + what);
    if (!tokens_[pos_].quoted)
      return Fail(action_ + " needs " + what + " in quotes, not " + tokens_[pos_].text);
    out = tokens_[pos_++].text;
    return true;
  }

  bool Number(int& out, const char* what, int least) {
    if (AtEnd()) return Fail(action_ + " needs " + what);
    const Token& t = tokens_[pos_];
    // A quoted "5" is text, not a number, even though its characters would convert.
    std::optional<int> v = t.quoted ? std::nullopt : ToInt(t.text);
    if (!v) return Fail(action_ + " needs " + what + " as a number, not " + Shown(t));
    if (*v < least)
      return Fail(action_ + ": " + what + " must be at least " + std::to_string(least) +
                  ", not " + t.text);
    ++pos_;
    out = *v;
    return true;
  }

  // The form of the token decides how the control is named: "&Edit" in quotes by text, 5 or -2 by
  // number, ?CANCEL by use name. A lone ? has no name after it and is refused.
  bool Control(ControlRef& out) {
    if (AtEnd()) return Fail(action_ + " needs a control");
    const Token& t = tokens_[pos_];
    if (t.quoted) {
      out.by = ControlRef::By::Text;
      out.name = t.text;
    } else if (std::optional<int> v = ToInt(t.text)) {
      out.by = ControlRef::By::Number;
      out.number = *v;
    } else if (t.text.size() > 1 && t.text[0] == '?') {
      out.by = ControlRef::By::Use;
      out.name = t.text;
    } else {
      return Fail(t.text + " is not a control (a number, a use name such as ?CANCEL, "
                  "or a control's text in quotes)");
    }
    ++pos_;
    return true;
  }

  // Unlike the other readers this one does not test for the end of the line; the caller must know
  // that a token is left, as the key loop does through PeekWord.
  bool Key(int& out) {
    const Token& t = tokens_[pos_];
    std::string why;
    out = t.quoted ? -1 : ParseKeyName(t.text, &why);
    if (out < 0) return Fail(t.quoted ? "a key name is written without quotes: " + Shown(t) : why);
    ++pos_;
    return true;
  }

  // Every token used up.
  bool End() {
    if (AtEnd()) return true;
    return Fail("unexpected " + Shown(tokens_[pos_]) + " after " + action_);
  }

  // The result is false every time, so a caller can record the message and return in one
  // statement. A later call replaces the earlier message.
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

 private:
  static std::string Shown(const Token& t) { return t.quoted ? "\"" + t.text + "\"" : t.text; }

  const std::vector<Token>& tokens_;
  std::string action_;
  // Token 0 is the action word, which ReadStep has already read.
  size_t pos_ = 1;
  std::string error_;
};

// Reads what follows expect. TakeWord compares whole words, so row does not catch rows, nor window
// windows, whatever the order of the tests.
bool ReadExpectation(LineReader& r, ScriptStep& s) {
  if (r.TakeWord("no")) {
    if (r.TakeWord("message")) {
      s.action = Action::ExpectNoMessage;
    } else if (r.TakeWord("popup")) {
      s.action = Action::ExpectNoPopup;
    } else if (r.TakeWord("window")) {
      s.action = Action::ExpectNoWindow;
      s.texts.emplace_back();
      if (!r.Text(s.texts[0], "a window caption")) return false;
    } else {
      return r.Fail("expect no needs message, popup or window");
    }
    return r.End();
  }
  struct StateWord {
    const char* word;
    Action action;
  };
  static const StateWord kStates[] = {
      {"enabled", Action::ExpectEnabled}, {"disabled", Action::ExpectDisabled},
      {"hidden", Action::ExpectHidden},   {"visible", Action::ExpectVisible},
      {"focused", Action::ExpectFocused},
  };
  if (r.TakeWord("reachable")) {
    s.action = Action::ExpectReachable;
    // With no control named, hasControl stays false, which stands for every button shown.
    if (r.AtEnd()) return true;
    s.hasControl = true;
    return r.Control(s.control) && r.End();
  }
  for (const StateWord& w : kStates) {
    if (r.TakeWord(w.word)) {
      s.action = w.action;
      s.hasControl = true;
      return r.Control(s.control) && r.End();
    }
  }
  std::string text;
  if (r.TakeWord("message")) {
    s.action = Action::ExpectMessage;
    if (!r.Text(text, "the message box caption")) return false;
    s.texts.push_back(text);
    if (r.TakeWord("containing")) {
      // A text that also names what differs from run to run (a server, a path).
      if (!r.Text(text, "the text the message contains")) return false;
      s.texts.push_back(text);
      s.partial = true;
    } else if (r.PeekQuoted()) {
      // PeekQuoted has just seen a quoted token, so Text cannot fail; its result is dropped and
      // the description left empty. The loops that gather further texts rely on the same.
      r.Text(text, "");
      s.texts.push_back(text);
    }
    return r.End();
  }
  if (r.TakeWord("file")) {
    s.action = Action::ExpectFile;
    if (!r.Text(text, "the file dialog's caption")) return false;
    s.texts.push_back(text);
    return r.End();
  }
  if (r.TakeWord("popup")) {
    s.action = Action::ExpectPopup;
    if (!r.Text(text, "the popup's entries")) return false;
    s.texts.push_back(text);
    while (r.PeekQuoted()) {
      r.Text(text, "");
      s.texts.push_back(text);
    }
    return r.End();
  }
  if (r.TakeWord("cell")) {
    s.action = Action::ExpectCell;
    s.hasControl = true;
    // The || chain reads the tokens in their written order and stops at the first failure. For
    // cell 5 2 3 "10" it gives control 5, row 2, column 3 and the text 10.
    if (!r.Control(s.control) || !r.Number(s.row, "a row", 1) ||
        !r.Number(s.column, "a column", 1) || !r.Text(text, "the cell's text"))
      return false;
    s.texts.push_back(text);
    return r.End();
  }
  if (r.TakeWord("row")) {
    s.action = Action::ExpectRow;
    s.hasControl = true;
    if (!r.Control(s.control) || !r.Number(s.row, "a row", 1) ||
        !r.Text(text, "the row's cell texts"))
      return false;
    s.texts.push_back(text);
    while (r.PeekQuoted()) {
      r.Text(text, "");
      s.texts.push_back(text);
    }
    return r.End();
  }
  if (r.TakeWord("rows")) {
    s.action = Action::ExpectRows;
    s.hasControl = true;
    // Zero is allowed here, so a script can expect an empty list.
    return r.Control(s.control) && r.Number(s.count, "the number of rows", 0) && r.End();
  }
  if (r.TakeWord("highlighted")) {
    s.action = Action::ExpectHighlighted;
    s.hasControl = true;
    return r.Control(s.control) && r.Number(s.row, "a row (0 for none)", 0) && r.End();
  }
  if (r.TakeWord("text")) {
    s.action = Action::ExpectText;
    s.hasControl = true;
    if (!r.Control(s.control) || !r.Text(text, "the control's text")) return false;
    s.texts.push_back(text);
    return r.End();
  }
  if (r.TakeWord("windows")) {
    s.action = Action::ExpectWindows;
    // No caption at all is accepted and leaves texts empty. An unquoted word ends the loop and is
    // then refused by End.
    while (r.PeekQuoted()) {
      r.Text(text, "");
      s.texts.push_back(text);
    }
    return r.End();
  }
  if (r.TakeWord("window")) {
    s.action = Action::ExpectWindow;
    if (!r.Text(text, "a window caption")) return false;
    s.texts.push_back(text);
    // Without an ordinal, count keeps its default of 1.
    if (!r.AtEnd() && !r.Number(s.count, "an ordinal", 1)) return false;
    return r.End();
  }
  if (r.TakeWord("active")) {
    s.action = Action::ExpectActive;
    if (!r.Text(text, "a window caption")) return false;
    s.texts.push_back(text);
    return r.End();
  }
  return r.Fail(r.AtEnd() ? "expect needs what to expect"
                          : "unknown expectation (message, popup, cell, row, rows, highlighted, "
                            "text, enabled, disabled, hidden, visible, focused, windows, window, "
                            "active or no ...)");
}

// A click of a control or, with "row", of a list cell.
bool ReadClick(LineReader& r, ScriptStep& s) {
  s.hasControl = true;
  if (!r.Control(s.control)) return false;
  // Without row, s.row stays -1 and the click is for the control as a whole. Column is looked for
  // only after a row: click 5 row 2 gives row 2, column 1, while click 5 column 3 fails in End
  // with "unexpected column after click".
  if (r.TakeWord("row")) {
    if (!r.Number(s.row, "a row (0 for the header)", 0)) return false;
    if (r.TakeWord("column") && !r.Number(s.column, "a column", 1)) return false;
  }
  return r.End();
}

// Needs at least one token, since it reads tokens[0] at once. It fills in the action and its
// arguments; the line number and source come from Parse.
bool ReadStep(const std::vector<Token>& tokens, ScriptStep& s, std::string& why) {
  if (tokens[0].quoted) {
    why = "a line starts with an action, not a quoted string";
    return false;
  }
  std::string action = Lower(tokens[0].text);
  LineReader r(tokens, action);
  bool ok = false;
  std::string text;
  if (action == "window") {
    s.action = Action::Window;
    // The bare word leaves texts empty, the mark for following the active window. A window really
    // captioned active is still reachable by writing it in quotes.
    if (r.TakeWord("active")) {
      ok = r.End();
    } else {
      ok = r.Text(text, "a window caption (or active)");
      if (ok) {
        s.texts.push_back(text);
        // window "Orders" 2 gives the caption Orders and count 2; without the number count stays
        // 1.
        if (!r.AtEnd()) ok = r.Number(s.count, "an ordinal", 1);
        ok = ok && r.End();
      }
    }
  } else if (action == "activate" || action == "wait" || action == "dump" ||
             action == "close") {
    s.action = action == "activate" ? Action::Activate
               : action == "wait"   ? Action::Wait
               : action == "dump"   ? Action::Dump
                                    : Action::Close;
    ok = r.End();
  } else if (action == "timeout") {
    s.action = Action::Timeout;
    ok = r.Number(s.count, "milliseconds", 1) && r.End();
  } else if (action == "pause") {
    s.action = Action::Pause;
    ok = r.Number(s.count, "milliseconds", 1) && r.End();
  } else if (action == "menu") {
    s.action = Action::Menu;
    ok = r.Text(text, "the menu's texts");
    if (ok) s.texts.push_back(text);
    while (ok && r.PeekQuoted()) {
      r.Text(text, "");
      s.texts.push_back(text);
    }
    ok = ok && r.End();
  } else if (action == "type") {
    s.action = Action::Type;
    ok = r.Text(text, "the text to type");
    if (ok) {
      s.texts.push_back(text);
      if (r.TakeWord("into")) {
        s.hasControl = true;
        ok = r.Control(s.control);
      }
      ok = ok && r.End();
    }
  } else if (action == "key") {
    s.action = Action::Key;
    ok = true;
    bool on = false;
    // The condition itself consumes the word on and so ends the loop. For key Ctrl+Home Enter on
    // 5, two codes are gathered, on becomes true, and 5 is left to be read as the control.
    while (ok && r.PeekWord() && !(on = r.TakeWord("on"))) {
      int code = 0;
      ok = r.Key(code);
      // A failed read adds -1 as well, but ok then ends the loop and the step is dropped with the
      // line.
      s.keys.push_back(code);
    }
    // After on, a quoted token is a control's text and welcome, so only quotes met before it are
    // an error.
    if (ok && r.PeekQuoted() && !on)
      ok = r.Fail("a key name is written without quotes (and a control after on)");
    // Catches a bare key, and also key on 5, where on is taken before any code was read.
    if (ok && s.keys.empty()) ok = r.Fail("key needs a key name such as Enter or Ctrl+Home");
    if (ok && on) {
      s.hasControl = true;
      ok = r.Control(s.control);
    }
    ok = ok && r.End();
  } else if (action == "click" || action == "doubleclick" || action == "rightclick") {
    s.action = action == "click"         ? Action::Click
               : action == "doubleclick" ? Action::DoubleClick
                                         : Action::RightClick;
    ok = ReadClick(r, s);
  } else if (action == "wheel") {
    s.action = Action::Wheel;
    s.hasControl = true;
    // The limit far below zero lets negative counts through, such as -3 to turn down.
    ok = r.Control(s.control) && r.Number(s.count, "the notches", -1000000) && r.End();
  } else if (action == "tab") {
    s.action = Action::Tab;
    s.hasControl = true;
    ok = r.Control(s.control) && r.End();
  } else if (action == "answer") {
    s.action = Action::Answer;
    ok = r.Text(text, "a button label");
    if (ok) s.texts.push_back(text);
    ok = ok && r.End();
  } else if (action == "file") {
    // Only the bare word cancels; file "cancel" answers the dialog with that path.
    if (r.TakeWord("cancel")) {
      s.action = Action::CancelFile;
      ok = r.End();
    } else {
      s.action = Action::File;
      ok = r.Text(text, "the file's path");
      if (ok) s.texts.push_back(text);
      ok = ok && r.End();
    }
  } else if (action == "popup") {
    if (r.TakeWord("dismiss")) {
      s.action = Action::DismissPopup;
      ok = r.End();
    } else {
      s.action = Action::Popup;
      // popup "3" picks the entry whose text is 3, popup 3 the third entry. In the second case
      // texts stays empty, which is how the two are told apart later.
      if (r.PeekQuoted()) {
        ok = r.Text(text, "an entry");
        s.texts.push_back(text);
      } else {
        ok = r.Number(s.count, "an entry's text or number, or dismiss", 1);
      }
      ok = ok && r.End();
    }
  } else if (action == "resize") {
    s.action = Action::Resize;
    ok = r.Number(s.width, "a width", 1) && r.Number(s.height, "a height", 1) && r.End();
  } else if (action == "expect") {
    ok = ReadExpectation(r, s);
  } else {
    // Sets why and returns here, because the reader holds no message and the assignment at the end
    // would replace this one with an empty text.
    why = "unknown action \"" + tokens[0].text + "\"";
    return false;
  }
  if (!ok) why = r.error();
  return ok;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

ParsedScript ScriptParser::Parse(std::string_view text) {
  ParsedScript out;
  int line = 0;
  size_t start = 0;
  // The <= lets an empty last line through: for "wait\n", of size 5, start becomes 5 and one more
  // blank line is read. Empty text likewise gives one blank line and a successful parse without
  // steps.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view raw =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // One past the size makes the loop condition false after a last line that has no newline.
    start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++line;
    // Drops the carriage return of a Windows line ending.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::vector<Token> tokens;
    std::string why;
    ScriptStep step;
    step.line = line;
    step.source = Trim(raw);
    // A blank or comment line yields no tokens and must skip ReadStep, which expects one. Such
    // lines still count, so the numbers in messages match the script.
    if (Tokenize(raw, tokens, why) && (tokens.empty() || ReadStep(tokens, step, why))) {
      if (!tokens.empty()) out.script.steps.push_back(std::move(step));
      continue;
    }
    out.errorLine = line;
    out.error = "line " + std::to_string(line) + ": " + why;
    // Steps read before the bad line are thrown away, so a failed parse hands back an empty
    // script.
    out.script.steps.clear();
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace rt
