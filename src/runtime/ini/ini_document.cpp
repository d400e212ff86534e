/*
 * Edits INI text line by line while leaving untouched lines byte for byte as they were. Parse
 * splits the text into lines, and Classify records each line's kind, name and value beside its raw
 * bytes and its line end. Text joins the raw bytes and ends again, so an edit must change raw as
 * well as the parsed value. Lookups and edits walk the lines in order and track whether the latest
 * section header matches. Insertions and removals go through InsertLine and EraseLines, which
 * preserve how the file ends.
 */
#include "runtime/ini/ini_document.h"

#include <utility>

namespace rt {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The end of a last line that has no full line end.
bool IsPartialEnding(const std::string& ending) { return ending.empty() || ending == "\r"; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool HasLineBreak(std::string_view s) {
  return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

// The kind is decided by the first non-blank character, so the order of the tests matters: "; a=1"
// is a comment although it contains "=".
IniDocument::Line Classify(std::string raw, std::string ending) {
  IniDocument::Line line;
  line.raw = std::move(raw);
  line.ending = std::move(ending);
  std::string_view t = Trim(line.raw);
  if (t.empty()) {
    line.kind = IniDocument::LineKind::Blank;
  } else if (t.front() == ';' || t.front() == '#') {
    line.kind = IniDocument::LineKind::Comment;
  } else if (t.front() == '[') {
    size_t close = t.find(']');
    // An unclosed "[" does not start a section, so the entries below it still belong to the
    // section above.
    if (close == std::string_view::npos) {
      line.kind = IniDocument::LineKind::Stray;
    } else {
      line.kind = IniDocument::LineKind::Section;
      // Text after the "]" stays in raw but is no part of the name: "[ Main ] x" is section
      // "Main".
      line.name = std::string(Trim(t.substr(1, close - 1)));
    }
  } else {
    // The first "=" separates name and value, so a value may contain more of them.
    size_t eq = line.raw.find('=');
    std::string_view name =
        eq == std::string::npos ? std::string_view() : Trim(std::string_view(line.raw).substr(0, eq));
    if (name.empty()) {
      line.kind = IniDocument::LineKind::Stray;
    } else {
      line.kind = IniDocument::LineKind::Entry;
      line.name = std::string(name);
      size_t v = eq + 1;
      while (v < line.raw.size() && IsBlank(line.raw[v])) ++v;
      // valueStart indexes raw, not the trimmed text, because Set cuts raw there. For " Key = a b
      // " it is 7 and the value is "a b"; for "Key=" it is 4, the end of raw, and the value is
      // empty.
      line.valueStart = v;
      line.value = std::string(Trim(std::string_view(line.raw).substr(v)));
    }
  }
  return line;
}

}  // namespace

// Only ASCII letters are folded; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  // The mark is taken off before splitting; otherwise a header on the first line would not begin
  // with "[" and would be missed. Text puts it back.
  if (text.substr(0, kBom.size()) == kBom) {
    doc.bom_ = true;
    text.remove_prefix(kBom.size());
  }
  // A text that ends in a line feed leaves nothing over, so no extra empty line is stored.
  while (!text.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      // A last line ending in a lone CR is a CRLF file missing its final LF.
      std::string_view ending;
      if (text.back() == '\r') {
        text.remove_suffix(1);
        ending = "\r";
      }
      doc.lines_.push_back(Classify(std::string(text), std::string(ending)));
      break;
    }
    size_t end = nl;
    std::string_view ending = "\n";
    // For "a=1\r\n", nl is 4 and end drops to 3, leaving "a=1" as raw. Ends are kept per line, so
    // a file with mixed ends survives unchanged.
    if (end > 0 && text[end - 1] == '\r') {
      --end;
      ending = "\r\n";
    }
    doc.lines_.push_back(Classify(std::string(text.substr(0, end)), std::string(ending)));
    text.remove_prefix(nl + 1);
  }
  return doc;
}

std::string IniDocument::Text() const {
  size_t size = bom_ ? kBom.size() : 0;
  for (const Line& l : lines_) size += l.raw.size() + l.ending.size();
  std::string out;
  out.reserve(size);
  if (bom_) out += kBom;
  for (const Line& l : lines_) {
    out += l.raw;
    out += l.ending;
  }
  return out;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view entry) const {
  section = Trim(section);
  entry = Trim(entry);
  // Entries above the first header belong to no section and are not found.
  bool inSection = false;
  for (const Line& l : lines_) {
    if (l.kind == LineKind::Section) {
      // Each header resets the flag, so sections repeating the same name are searched as one, and
      // the first matching entry wins.
      inSection = EqualsNoCase(l.name, section);
    } else if (inSection && l.kind == LineKind::Entry && EqualsNoCase(l.name, entry)) {
      return l.value;
    }
  }
  return std::nullopt;
}

bool IniDocument::ValidSectionName(std::string_view section) {
  section = Trim(section);
  // A "]" inside the name would end it early when read back: "a]b" would become section "a".
  return !section.empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool IniDocument::ValidEntryName(std::string_view entry) {
  entry = Trim(entry);
  if (entry.empty() || HasLineBreak(entry) || entry.find('=') != std::string_view::npos) return false;
  // With one of these characters in front, Classify would not read the written line back as an
  // entry.
  return entry.front() != '[' && entry.front() != ';' && entry.front() != '#';
}

// A line feed would split the value into a second line, and a trailing CR would be read back as
// part of the line end.
bool IniDocument::ValidValue(std::string_view value) { return !HasLineBreak(value); }

// New lines follow the file's own convention, taken from its first line
// end; a new file gets LF.
std::string IniDocument::NewLineEnding() const {
  for (const Line& l : lines_) {
    // A lone CR is half of a CRLF, so new lines get the full pair.
    if (l.ending == "\r") return "\r\n";
    if (!l.ending.empty()) return l.ending;
  }
  return "\n";
}

// A file without a final line end keeps that shape: the line inserted
// after the last one takes over its missing (or half) end.
void IniDocument::InsertLine(size_t at, Line line) {
  if (at > 0 && at == lines_.size() && IsPartialEnding(lines_[at - 1].ending)) {
    Line& last = lines_[at - 1];
    // With "a=1" lacking an end and a new line ending in LF, the swap gives "a=1" the LF and
    // leaves the new last line without one.
    std::swap(last.ending, line.ending);
    // A CR at the end of the text would join an LF into a CRLF.
    if (last.ending == "\n" && !last.raw.empty() && last.raw.back() == '\r') last.ending = "\r\n";
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniDocument::EraseLines(size_t from, size_t to) {
  if (from >= to) return;
  // Copied before the erase, which may destroy the line it comes from. The check above ensures
  // that there is a last line.
  std::string lastEnding = lines_.back().ending;
  bool tail = to == lines_.size();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from),
               lines_.begin() + static_cast<std::ptrdiff_t>(to));
  // Removing "b" from "a\nb" therefore leaves "a" rather than "a\n".
  if (tail && IsPartialEnding(lastEnding) && !lines_.empty()) lines_.back().ending = lastEnding;
}

// Works in three steps: replace the first matching entry, else add to the first section of that
// name, else append a new section. Bad names or values are refused before anything changes.
bool IniDocument::Set(std::string_view section, std::string_view entry, std::string_view value) {
  if (!ValidSectionName(section) || !ValidEntryName(entry) || !ValidValue(value)) return false;
  section = Trim(section);
  entry = Trim(entry);

  // lines_.size() stands for "no such section yet".
  size_t firstHeader = lines_.size();
  bool inSection = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    Line& l = lines_[i];
    if (l.kind == LineKind::Section) {
      inSection = EqualsNoCase(l.name, section);
      if (inSection && firstHeader == lines_.size()) firstHeader = i;
    } else if (inSection && l.kind == LineKind::Entry && EqualsNoCase(l.name, entry)) {
      // Keep the name's spelling and the blanks around "=" as they were.
      l.raw = l.raw.substr(0, l.valueStart) + std::string(value);
      // raw keeps the blanks around the new value, but the stored value is trimmed, as Classify
      // would do it.
      l.value = std::string(Trim(value));
      return true;
    }
  }

  std::string nl = NewLineEnding();
  Line line = Classify(std::string(entry) + "=" + std::string(value), nl);
  if (firstHeader < lines_.size()) {
    // The new entry goes after the section's last entry, or right after the header if there is
    // none. With "[a]", "x=1", a blank line and "[b]", it lands before the blank line, so the gap
    // between sections remains.
    size_t after = firstHeader;
    for (size_t i = firstHeader + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i) {
      if (lines_[i].kind == LineKind::Entry) after = i;
    }
    InsertLine(after + 1, std::move(line));
    return true;
  }

  // A new section goes at the end, set off by a blank line so that a person
  // reading the file sees where it starts.
  if (!lines_.empty() && lines_.back().kind != LineKind::Blank) {
    InsertLine(lines_.size(), Classify("", nl));
  }
  std::string header;
  header.reserve(section.size() + 2);
  header.append(1, '[').append(section).append(1, ']');
  // Each insertion at the end passes a missing line end on to the newest line: "[a]" without one
  // becomes "[a]\n\n[b]\nk=v".
  InsertLine(lines_.size(), Classify(std::move(header), nl));
  InsertLine(lines_.size(), std::move(line));
  return true;
}

// Removes every matching entry, also in repeated sections; otherwise a later duplicate would show
// up in Get once the first was gone.
bool IniDocument::Remove(std::string_view section, std::string_view entry) {
  section = Trim(section);
  entry = Trim(entry);
  bool removed = false;
  bool inSection = false;
  for (size_t i = 0; i < lines_.size();) {
    const Line& l = lines_[i];
    if (l.kind == LineKind::Section) {
      inSection = EqualsNoCase(l.name, section);
    } else if (inSection && l.kind == LineKind::Entry && EqualsNoCase(l.name, entry)) {
      EraseLines(i, i + 1);
      removed = true;
      // The next line has moved into index i, so i must not advance, and l must not be used after
      // the erase.
      continue;
    }
    ++i;
  }
  return removed;
}

bool IniDocument::RemoveSection(std::string_view section) {
  section = Trim(section);
  bool removed = false;
  for (size_t i = 0; i < lines_.size();) {
    if (lines_[i].kind == LineKind::Section && EqualsNoCase(lines_[i].name, section)) {
      // The range runs to the next header, so comments and blank lines in between go too, even a
      // comment written just above that header.
      size_t end = i + 1;
      while (end < lines_.size() && lines_[end].kind != LineKind::Section) ++end;
      EraseLines(i, end);
      removed = true;
      continue;
    }
    ++i;
  }
  return removed;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& l : lines_) {
    if (l.kind != LineKind::Section) continue;
    bool seen = false;
    // Repeated sections are listed once, with the spelling and place of the first.
    for (const std::string& n : names) seen = seen || EqualsNoCase(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

std::vector<std::string> IniDocument::EntryNames(std::string_view section) const {
  section = Trim(section);
  std::vector<std::string> names;
  // Names are gathered across all sections with this name, without regard to case, so "Key" and
  // "KEY" give one result, "Key" if it comes first.
  bool inSection = false;
  for (const Line& l : lines_) {
    if (l.kind == LineKind::Section) {
      inSection = EqualsNoCase(l.name, section);
    } else if (inSection && l.kind == LineKind::Entry) {
      bool seen = false;
      for (const std::string& n : names) seen = seen || EqualsNoCase(n, l.name);
      if (!seen) names.push_back(l.name);
    }
  }
  return names;
}

}  // namespace rt
