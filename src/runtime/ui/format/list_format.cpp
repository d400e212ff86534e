/*
 * Turns a list format string into columns and groups in one left-to-right pass. Run looks at the
 * next character and hands over to Column, OpenGroup or CloseGroup, which share the read position,
 * the open group and the next free field number. The first fault clears ok_, which ends the loop
 * and leaves the columns finished so far in the result. Field numbers are given out only once a
 * column has been read, since its modifiers can stand on both sides of the header.
 */
#include "runtime/ui/format/list_format.h"

#include <cctype>

namespace rt {
namespace {

constexpr long kMaxNumber = 1000000;  // widths, indents and field numbers

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlign(char c) {
  c = Upper(c);
  return c == 'L' || c == 'R' || c == 'C' || c == 'D';
}

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  ListFormat Run() {
    while (ok_ && !AtEnd()) {
      if (Peek() == ' ') {
        ++i_;
      } else if (Peek() == '[') {
        OpenGroup();
      } else if (Peek() == ']') {
        CloseGroup();
      } else {
        Column();
      }
    }
    if (ok_ && group_) Fail("group not closed");
    // The result is moved out, so a Parser is good for one Run.
    return std::move(out_);
  }

 private:
  bool AtEnd() const { return i_ >= s_.size(); }
  // Yields '\0' at the end, so callers can test the next character without a bounds check.
  char Peek() const { return AtEnd() ? '\0' : s_[i_]; }

  // Keeps the first fault only, so callers may report again on the way out without replacing its
  // text or offset.
  void Fail(const std::string& what) {
    if (!ok_) return;
    ok_ = false;
    out_.valid = false;
    out_.error = what + " at offset " + std::to_string(i_);
  }

  void FailUnexpected() {
    if (AtEnd()) Fail("unexpected end");
    else Fail(std::string("unexpected '") + Peek() + "'");
  }

  bool Number(int* out, bool allowSign = false) {
    bool negative = false;
    if (allowSign && (Peek() == '-' || Peek() == '+')) negative = s_[i_++] == '-';
    if (!IsDigit(Peek())) {
      FailUnexpected();
      return false;
    }
    long v = 0;
    while (IsDigit(Peek())) {
      v = v * 10 + (s_[i_++] - '0');
      // Testing after each digit keeps v at 10000009 or less, which fits even a 32-bit long.
      if (v > kMaxNumber) {
        Fail("number too large");
        return false;
      }
    }
    *out = static_cast<int>(negative ? -v : v);
    return true;
  }

  bool Expect(char c) {
    if (Peek() != c) {
      FailUnexpected();
      return false;
    }
    ++i_;
    return true;
  }

  bool Parenthesised(int* out, bool allowSign) {
    return Expect('(') && Number(out, allowSign) && Expect(')');
  }

  // Text up to the closing delimiter, which is consumed.
  bool Delimited(char close, std::string* out, const char* what) {
    // There is no escape: the first closing delimiter ends the text. When none is found i_ stays
    // put, so the error offset is where the text begins.
    size_t end = s_.find(close, i_);
    if (end == std::string_view::npos) {
      Fail(std::string(what) + " not closed");
      return false;
    }
    *out = std::string(s_.substr(i_, end - i_));
    i_ = end + 1;
    return true;
  }

  // align ['(' indent ')'] when an alignment letter is next.
  bool Alignment(char* align, int* indent) {
    if (!IsAlign(Peek())) return true;
    *align = Upper(s_[i_++]);
    if (Peek() == '(') return Parenthesised(indent, true);
    return true;
  }

  // One modifier of a column, when one is next.  false: no modifier here (or
  // a fault, see ok_).
  bool Modifier(ListColumn* c, int* explicitField) {
    const char ch = Upper(Peek());
    switch (ch) {
      case '|': c->rightBorder = true; break;
      case 'M': c->resizable = true; break;
      case 'F': c->fixed = true; break;
      case '_': c->underline = true; break;
      case '/': c->newLine = true; break;
      case '?': c->locator = true; break;
      case '*': colors_ = true; break;
      case 'Y': style_ = true; break;
      case 'P': tip_ = true; break;
      case 'I': icon_ = true; break;
      case 'J': icon_ = true; c->transparentIcon = true; break;
      case 'T':
        ++i_;
        tree_ = true;
        if (Peek() == '(') {
          ++i_;
          return Delimited(')', &c->treeFlags, "tree flags");
        }
        return true;
      case 'S':
        ++i_;
        return Parenthesised(&c->scrollWidth, false);
      case 'Z':
        ++i_;
        return Parenthesised(&c->style, false);
      // The colours, like the tooltip under 'Q', are read only to get past them and are then
      // dropped.
      case 'E': {
        ++i_;
        std::string colours;
        return Expect('(') && Delimited(')', &colours, "colours");
      }
      case 'Q': {
        ++i_;
        std::string tip;
        return Expect('\'') && Delimited('\'', &tip, "tooltip");
      }
      case '#':
        ++i_;
        return Number(explicitField) && Expect('#');
      default:
        return false;
    }
    // Modifiers of a single character are consumed here; the cases that return have moved i_
    // themselves.
    ++i_;
    return true;
  }

  void Modifiers(ListColumn* c, int* explicitField) {
    while (ok_ && !AtEnd()) {
      const char ch = Peek();
      // A digit here is the width of the next column, so "20L30R" is two columns, while "20LR"
      // fails as a second alignment.
      if (ch == '~' || ch == '@' || ch == '[' || ch == ']' || IsDigit(ch)) return;
      if (!Modifier(c, explicitField)) {
        if (ok_ && IsAlign(ch)) Fail(std::string("second alignment '") + ch + "'");
        else FailUnexpected();
        return;
      }
    }
  }

  void Column() {
    const size_t start = i_;
    ListColumn c;
    // Both Modifiers calls below add to these flags, so they are cleared once per column and
    // turned into field numbers after the second call.
    colors_ = icon_ = tree_ = style_ = tip_ = false;
    int explicitField = 0;
    if (IsDigit(Peek()) && !Number(&c.width)) return;
    if (!Alignment(&c.align, &c.indent)) return;
    c.headerAlign = c.align;
    c.headerIndent = c.indent;
    Modifiers(&c, &explicitField);
    if (!ok_) return;
    if (Peek() == '~') {
      ++i_;
      if (!Delimited('~', &c.header, "header")) return;
      if (IsAlign(Peek())) {
        // A header with its own alignment does not inherit the column's indent: "R(4)~Qty~L" has
        // header indent 0.
        c.headerIndent = 0;
        if (!Alignment(&c.headerAlign, &c.headerIndent)) return;
      }
      Modifiers(&c, &explicitField);
      if (!ok_) return;
    }
    if (Peek() == '@') {
      ++i_;
      if (!Delimited('@', &c.pictureText, "picture")) return;
    }
    // Run relies on Column moving forward; a column that consumed nothing has to fail or the loop
    // would not end.
    if (i_ == start) {
      FailUnexpected();
      return;
    }
    c.picture = Picture::Parse(c.pictureText.empty() ? "@s255" : c.pictureText);

    // An explicit number of 0 counts as none, so "#0#" takes the running number.
    c.fieldNumber = explicitField ? explicitField : nextField_;
    int last = c.fieldNumber;
    // With own field 3 and modifiers "*IT", the colours take 4 to 7, the icon 8 and the tree 9,
    // and the next column starts at 10. The order in which the modifiers were written has no
    // effect.
    if (colors_) { c.colorField = last + 1; last += 4; }
    if (icon_) c.iconField = ++last;
    if (tree_) c.treeField = ++last;
    if (style_) c.styleField = ++last;
    if (tip_) c.tipField = ++last;
    nextField_ = last + 1;

    c.group = group_;
    // Groups do not nest, so the open group is the last one in the list.
    if (group_) ++out_.groups.back().columnCount;
    out_.columns.push_back(std::move(c));
  }

  void OpenGroup() {
    if (group_) {
      Fail("group inside a group");
      return;
    }
    ++i_;
    ListGroup g;
    g.firstColumn = static_cast<int>(out_.columns.size()) + 1;
    out_.groups.push_back(g);
    group_ = static_cast<int>(out_.groups.size());
  }

  void CloseGroup() {
    if (!group_) {
      Fail("']' without '['");
      return;
    }
    ++i_;
    ListGroup& g = out_.groups.back();
    group_ = 0;
    if (Peek() == '(' && !Parenthesised(&g.width, false)) return;
    for (;;) {
      const char ch = Upper(Peek());
      // 'M', 'F' and '_' are accepted after a group but leave no trace in it.
      if (ch == '|') g.rightBorder = true;
      else if (ch != 'M' && ch != 'F' && ch != '_') break;
      ++i_;
    }
    if (Peek() == '~') {
      ++i_;
      if (!Delimited('~', &g.header, "group header")) return;
      Alignment(&g.headerAlign, &g.headerIndent);
    }
  }

  std::string_view s_;
  size_t i_ = 0;
  bool ok_ = true;
  int group_ = 0;  // 1-based index of the open group
  int nextField_ = 1;
  bool colors_ = false, icon_ = false, tree_ = false, style_ = false, tip_ = false;
  ListFormat out_;
};

}  // namespace

int ListColumn::FieldCount() const {
  return 1 + (colorField ? 4 : 0) + (iconField ? 1 : 0) + (treeField ? 1 : 0) +
         (styleField ? 1 : 0) + (tipField ? 1 : 0);
}

// Takes the maximum because "#n#" can make numbers go backwards: in "10L#5#20L#2#" the first
// column holds the highest field, 5.
int ListFormat::FieldCount() const {
  int highest = 0;
  for (const ListColumn& c : columns) {
    const int last = c.fieldNumber + c.FieldCount() - 1;
    if (last > highest) highest = last;
  }
  return highest;
}

ListFormat ParseListFormat(std::string_view format) { return Parser(format).Run(); }

}  // namespace rt
