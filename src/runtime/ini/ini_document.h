// A settings file held as its lines, so that changing one entry rewrites
// everything else exactly as it was: comments (";" or "#"), blank lines,
// lines that are neither entries nor section headers, entries before the
// first section, repeated sections, CRLF or LF line ends, a missing final
// line end and a UTF-8 byte-order mark all survive.
//
// Section and entry names compare case-insensitively (ASCII).  When a
// section appears more than once, its occurrences are searched in file
// order and the first matching entry wins.  Values are the text after the
// first "=", blanks (space, tab) around it trimmed, inner blanks kept.
//
// Not thread-safe; a const document may be read from many threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class IniDocument {
 public:
  enum class LineKind { Blank, Comment, Section, Entry, Stray };

  struct Line {
    LineKind kind = LineKind::Stray;
    std::string raw;     // the line as in the file, without its line end
    std::string ending;  // "\n", "\r\n"; a last line may have "" or "\r"
    std::string name;    // section or entry name, trimmed
    std::string value;   // entry value, trimmed
    size_t valueStart = 0;  // entries: where the value starts in raw
  };

  IniDocument() = default;

  // Never fails: every input is some sequence of lines.
  static IniDocument Parse(std::string_view text);

  // The file text.  Parse(t).Text() == t for every t.
  std::string Text() const;

  // The value of the first matching entry, or nullopt when absent.
  std::optional<std::string> Get(std::string_view section, std::string_view entry) const;

  // Changes the first matching entry in place, else adds the entry after
  // the last entry of the first matching section, else adds the section at
  // the end.  Returns false (and changes nothing) when a name or the value
  // cannot be written as one line: see ValidSectionName and friends.
  bool Set(std::string_view section, std::string_view entry, std::string_view value);

  // Removes every matching entry of every matching section.  Returns
  // whether something was removed.
  bool Remove(std::string_view section, std::string_view entry);

  // Removes every matching section header with all the lines up to the next
  // header.  Returns whether something was removed.
  bool RemoveSection(std::string_view section);

  // The distinct section names in file order (first spelling wins).
  std::vector<std::string> SectionNames() const;

  // The distinct entry names of a section (all its occurrences), in order.
  std::vector<std::string> EntryNames(std::string_view section) const;

  const std::vector<Line>& Lines() const { return lines_; }

  // What Set accepts.  Names are trimmed before use; the trimmed name must
  // be non-empty and free of line breaks.  A section name may not contain
  // "]"; an entry name may not contain "=" nor start with "[", ";" or "#".
  // A value may not contain a line break.
  static bool ValidSectionName(std::string_view section);
  static bool ValidEntryName(std::string_view entry);
  static bool ValidValue(std::string_view value);

 private:
  std::string NewLineEnding() const;
  void InsertLine(size_t at, Line line);
  void EraseLines(size_t from, size_t to);

  bool bom_ = false;
  std::vector<Line> lines_;
};

// ASCII case-insensitive equality, as section and entry names compare.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace rt
