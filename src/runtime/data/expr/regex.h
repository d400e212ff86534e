// The runtime's regular-expression search.
//
// Pattern syntax (a basic dialect; parentheses and | are plain characters):
//   c        the character c            .      any character
//   [abc]    one of a, b, c             [a-z]  a range
//   [^abc]   none of them               []a]   ] first is plain
//   x*       x zero or more times       x+     one or more    x?  optional
//   ^        at the start of a branch: only at the search start position
//   $        at the end of a branch: only at the end of the text
//   \( \)    a group                    \|     alternative
//   \c       the character c itself (\. \* \[ \\ \^ \$)
// Examples: "^SQL *(" finds "SQL (" at the start position; "[ (|~]SQL *("
// finds SQL( after a blank, "(", "|" or "~"; "-PID:SKU,".
//
// Matching runs in time linear in the text (no backtracking) with no
// recursion over the text, so long texts and patterns like "\(a*\)*b" are
// safe.  Patterns longer than kMaxRegexPattern bytes are refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

inline constexpr size_t kMaxRegexPattern = 4096;

struct RegexMatch {
  int position = 0;  // 1-based start of the leftmost match; 0 when none
  int length = 0;    // length of the longest match starting there
  int error = 0;     // 0, or ErrBadParameter for a malformed pattern
};

// Searches text from the 1-based position start (values below 1 mean 1).
// noCase compares letters without regard to ASCII case.  Sets the thread's
// error state (a malformed pattern: ErrBadParameter, position 0).
RegexMatch RegexFind(std::string_view pattern, std::string_view text, int start = 1,
                     bool noCase = false);
// RegexFind(...).position.
int RegexSearch(std::string_view pattern, std::string_view text, int start = 1,
                bool noCase = false);

// pattern with every special character escaped, so it matches literally.
std::string RegexEscape(std::string_view text);

}  // namespace rt
