// Settings-file reader: any text parses, prints back unchanged, and one
// entry written into it leaves every other line where it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/ini/ini_document.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Whether the lines of a appear in b in order (b may have more).
bool IsSubsequence(const std::vector<rt::IniDocument::Line>& a,
                   const std::vector<rt::IniDocument::Line>& b, size_t skip) {
  size_t j = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i == skip) continue;
    while (j < b.size() && b[j].raw != a[i].raw) ++j;
    if (j == b.size()) return false;
    ++j;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  rt::IniDocument doc = rt::IniDocument::Parse(text);
  Check(doc.Text() == text);

  // Write into an entry the file already has when there is one, so that
  // both the in-place and the appending paths get exercised.
  std::string section = "Fuzz", entry = "Key";
  size_t changed = std::string::npos;
  std::string current;
  const auto& lines = doc.Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == rt::IniDocument::LineKind::Section) current = lines[i].name;
    if (lines[i].kind == rt::IniDocument::LineKind::Entry && !current.empty() &&
        rt::IniDocument::ValidSectionName(current) && rt::IniDocument::ValidEntryName(lines[i].name) &&
        size % 2 == 0) {
      section = current;
      entry = lines[i].name;
      break;
    }
  }
  if (doc.Get(section, entry)) {
    // The first match is the line Set will change.
    bool in = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == rt::IniDocument::LineKind::Section) in = rt::EqualsNoCase(lines[i].name, section);
      else if (in && lines[i].kind == rt::IniDocument::LineKind::Entry && rt::EqualsNoCase(lines[i].name, entry)) {
        changed = i;
        break;
      }
    }
  }

  rt::IniDocument before = doc;
  Check(doc.Set(section, entry, "fuzz value"));
  rt::IniDocument again = rt::IniDocument::Parse(doc.Text());
  Check(again.Text() == doc.Text());
  Check(again.Get(section, entry) == std::optional<std::string>("fuzz value"));
  Check(IsSubsequence(before.Lines(), again.Lines(), changed));

  Check(again.Remove(section, entry));
  Check(!again.Get(section, entry));
  return 0;
}
