/*
 * Translates between the key names a script writes and integer key codes, in both directions.
 * Parsing splits a name at each '+', turns the parts before the last into modifier bits and looks
 * the last one up as a letter, digit, named key or function key; writing takes the bits apart
 * again. Both directions share the kNamed table, so a key added there can be both read and
 * written.
 */
#include "runtime/ui/script/key_names.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "runtime/ui/equates.h"

namespace rt {

namespace {

struct NamedKey {
  const char* name;
  int code;
};

// The first name of a code is the one KeyName writes.
constexpr NamedKey kNamed[] = {
    {"Enter", KeyEnter},       {"Return", KeyEnter},     {"Tab", KeyTab},
    {"Esc", KeyEscape},        {"Escape", KeyEscape},    {"Space", KeySpace},
    {"Backspace", KeyBackspace}, {"Up", KeyUp},          {"Down", KeyDown},
    {"Left", KeyLeft},         {"Right", KeyRight},      {"PgUp", KeyPgUp},
    {"PageUp", KeyPgUp},       {"PgDn", KeyPgDn},        {"PageDown", KeyPgDn},
    {"Home", KeyHome},         {"End", KeyEnd},          {"Insert", KeyInsert},
    {"Ins", KeyInsert},        {"Delete", KeyDelete},    {"Del", KeyDelete},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Expects a part that is not empty, because part[0] is read once the one-character case is past;
// ParseKeyName refuses an empty part first. Returns the code without modifiers, or -1.
int BaseKey(std::string_view part) {
  if (part.size() == 1) {
    unsigned char c = static_cast<unsigned char>(part[0]);
    if (std::isalpha(c)) return std::toupper(c);
    if (std::isdigit(c)) return c;
    return -1;
  }
  for (const NamedKey& k : kNamed)
    if (SameIgnoringCase(part, k.name)) return k.code;
  // The length limit keeps n at two digits, and one-character names have returned above, so
  // part[1] exists. "F12" gives n = 12 and KeyF1 + 11, while "F05" and "F13" fall through to -1.
  if ((part[0] == 'F' || part[0] == 'f') && part.size() <= 3) {
    int n = 0;
    for (size_t i = 1; i < part.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(part[i]))) return -1;
      n = n * 10 + (part[i] - '0');
    }
    if (part[1] != '0' && n >= 1 && n <= 12) return KeyF1 + n - 1;
  }
  return -1;
}

int Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return -1;
}

}  // namespace

int ParseKeyName(std::string_view name, std::string* why) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t plus = name.find('+', start);
    // When no '+' is left, substr takes the rest of the name. "Ctrl+" therefore yields "Ctrl" and
    // an empty last part, which is refused after the modifier loop.
    parts.push_back(name.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  int modifiers = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    int m = SameIgnoringCase(parts[i], "Shift") ? KeyShift
            : SameIgnoringCase(parts[i], "Ctrl") ? KeyCtrl
                                                 : 0;
    if (m == 0)
      return Fail(why, "unknown modifier \"" + std::string(parts[i]) +
                           "\" in key \"" + std::string(name) + "\" (Shift or Ctrl)");
    if (modifiers & m)
      return Fail(why, "modifier given twice in key \"" + std::string(name) + "\"");
    modifiers |= m;
  }
  if (parts.back().empty()) return Fail(why, "key \"" + std::string(name) + "\" names no key");
  int base = BaseKey(parts.back());
  if (base < 0)
    return Fail(why, "unknown key name \"" + std::string(parts.back()) + "\" in key \"" +
                         std::string(name) + "\"");
  return base | modifiers;
}

std::string KeyName(int code) {
  std::string out;
  if (code & KeyCtrl) out += "Ctrl+";
  if (code & KeyShift) out += "Shift+";
  int base = code & 0xFF;
  for (const NamedKey& k : kNamed)
    if (k.code == base) return out + k.name;
  if (base >= KeyF1 && base <= KeyF1 + 11) return out + "F" + std::to_string(base - KeyF1 + 1);
  if ((base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9'))
    return out + static_cast<char>(base);
  char hex[16];
  // The number shows the whole code, modifier bits included, so the prefix gathered in out is
  // dropped.
  std::snprintf(hex, sizeof hex, "0x%X", code);
  return hex;
}

}  // namespace rt
