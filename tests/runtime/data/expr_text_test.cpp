// QUOTE/UNQUOTE and the regular-expression search.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/error_state.h"
#include "runtime/data/expr/evaluator.h"
#include "runtime/data/expr/quote.h"
#include "runtime/data/expr/regex.h"

namespace rt {
namespace {

TEST(ExprQuote, DoublesQuotesAndUndoesIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"O'Brien", "O''Brien"}, {"''", "''''"}, {"plain", "plain"}, {"", ""}, {"'", "''"},
  };
  // Each pair runs both ways, so QUOTE and UNQUOTE are held to be inverses on these texts.
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(QUOTE(text), quoted);
    EXPECT_EQ(UNQUOTE(quoted), text);
  }
  EXPECT_EQ(UNQUOTE("a'b"), "a'b");  // a lone quote stays
  // A quoted literal reads back as the text itself.
  Bindings none;
  // Literals need no names, so an empty table is enough. The text of three quotes is the hard
  // case: doubled and enclosed, it becomes eight quotes in a row.
  for (const char* text : {"O'Brien", "'''", "x''y"})
    EXPECT_EQ(Evaluate(StringLiteral(text), none).value.Text(), text);
}

// Positions count from 1, and position 0 with length 0 means no match.
struct RegexCase {
  const char* pattern;
  const char* text;
  int start;
  bool noCase;
  int position;
  int length;
};

TEST(ExprRegex, FindsTheLeftmostLongestMatch) {
  // In this dialect a bare ( or | is an ordinary character, while \( \) group and \| separates
  // alternatives. Inside brackets | is just another member of the set. In "-PID:SKUX,+PID:SKU,B"
  // the first label fails because X follows it; the match starts at 11 and its length 9 includes
  // the comma. An empty match is still a match: \(ab\)*$ on "zzz" gives position 4, one past the
  // end.
  const RegexCase cases[] = {
      // What the SQL clause rewrite searches for.
      {"^SQL *(", "SQL (a)", 1, false, 1, 5},
      {"^SQL *(", "A AND SQL(a)", 1, false, 0, 0},
      {"^SQL *(", "A AND SQL(a)", 7, false, 7, 4},  // anchored at the start position
      {"[ |(|~|]SQL *(", "A=1 AND SQL  (x)", 1, false, 8, 7},
      {"[ |(|~|]SQL *(", "(SQL(x)", 1, false, 1, 5},
      {"[ |(|~|]SQL *(", "A OR (SQL(x)", 1, false, 6, 5},
      {"[ |(|~|]SQL *(", "MYSQL(x)", 1, false, 0, 0},
      // What the ascending test of an order text searches for.
      {"[+-]PID:SKU\\(,\\|$\\)", "+PID:NAME,-PID:SKU", 1, false, 11, 8},
      {"[+-]PID:SKU\\(,\\|$\\)", "-PID:SKUX,+PID:SKU,B", 1, false, 11, 9},
      {"[+-]UPPER(PID:SKU)", "A,-UPPER(PID:SKU)", 1, false, 3, 15},
      // The rest of the dialect.
      {"a.c", "xxabcx", 1, false, 3, 3},
      {"ab*", "abbbc", 1, false, 1, 4},
      {"ab+c", "ac abc", 1, false, 4, 3},
      {"colou?r", "color", 1, false, 1, 5},
      {"[^0-9]", "123x", 1, false, 4, 1},
      {"[]x]", "a]", 1, false, 2, 1},
      {"x$", "x x", 1, false, 3, 1},
      {"a\\|bc", "xbc", 1, false, 2, 2},
      {"\\(ab\\)*c", "ababc", 1, false, 1, 5},
      {"\\.\\*", "a.*", 1, false, 2, 2},
      {"sql", "A SQL", 1, true, 3, 3},
      {"[a-c]+", "XABCX", 1, true, 2, 3},
      {"sql", "A SQL", 1, false, 0, 0},
      {"", "abc", 2, false, 2, 0},
      // Skipping text that cannot begin a match.
      {"x*abc", "zzzabc", 1, false, 4, 3},
      {"B", "aaab", 1, true, 4, 1},
      {"\\(ab\\)*$", "zzz", 1, false, 4, 0},
      {"^a", "ba", 1, false, 0, 0},
      {"a", "abc", 9, false, 0, 0},
  };
  for (const auto& c : cases) {
    RegexMatch m = RegexFind(c.pattern, c.text, c.start, c.noCase);
    EXPECT_EQ(m.error, 0) << c.pattern;
    EXPECT_EQ(m.position, c.position) << c.pattern << " in " << c.text;
    EXPECT_EQ(m.length, c.length) << c.pattern << " in " << c.text;
    // RegexSearch must agree with RegexFind but returns the position alone.
    EXPECT_EQ(RegexSearch(c.pattern, c.text, c.start, c.noCase), c.position);
  }
}

TEST(ExprRegex, MalformedPatternIsAnErrorNotAThrow) {
  // Covers unclosed brackets and groups, a trailing backslash, a repeat with nothing before it, a
  // stray group end and a reversed range.
  for (const char* pattern : {"[abc", "a\\", "*a", "a\\|+", "\\(ab", "ab\\)", "[z-a]"}) {
    RegexMatch m = RegexFind(pattern, "abc");
    EXPECT_EQ(m.error, ErrBadParameter) << pattern;
    EXPECT_EQ(m.position, 0);
    EXPECT_EQ(ErrorCodeNow(), ErrBadParameter);
  }
  EXPECT_EQ(RegexFind(std::string(kMaxRegexPattern + 1, 'a'), "a").error, ErrBadParameter);
  // A successful search clears the error code that the failures above left behind.
  RegexSearch("a", "a");
  EXPECT_EQ(ErrorCodeNow(), ErrNone);
}

TEST(ExprRegex, PathologicalInputStaysBounded) {
  // Patterns that make a backtracking matcher explode or recurse per
  // character of the text.
  const std::string text(1 << 20, 'a');
  // With no b in the text the nested repeat can split the run of a's in countless ways, and all
  // must fail before 0 is returned.
  EXPECT_EQ(RegexSearch("\\(a*\\)*b", text), 0);
  EXPECT_EQ(RegexSearch("\\(a\\|aa\\)*$", text), 1);
  // The match covers the whole text, so its length must be counted without one level of recursion
  // per character.
  EXPECT_EQ(RegexFind("a*", text).length, 1 << 20);
  std::string nested;
  for (int i = 0; i < 1000; ++i) nested += "\\(";
  // A thousand open groups must be refused with an error rather than followed down the stack.
  EXPECT_EQ(RegexFind(nested, "a").error, ErrBadParameter);
}

TEST(ExprRegex, EscapedTextMatchesItself) {
  const std::string label = "UPPER(PID:SKU)*.$^[x]\\";
  // The match starts at the minus, the third character. Escaping must leave the parentheses bare,
  // since a backslash would turn them into a group and the label would no longer match.
  EXPECT_EQ(RegexSearch("-" + RegexEscape(label), "A,-" + label), 3);
}

}  // namespace
}  // namespace rt
