/*
 * Reads a flat JSON object into a map and writes JSON objects as text. ParseJsonObject runs a
 * Parser once over the text; the parser moves a single cursor forward, and the first failure ends
 * the parse with its reason in the caller's error string. Strings are decoded to UTF-8 on the way
 * in and checked with IsUtf8. On the way out JsonWriter appends members to a growing text and
 * passes names and string values through JsonString for escaping. The writer can nest objects
 * through Raw, while the parser accepts no nesting.
 */
#include "app/serve/json.h"

#include <cstdint>

namespace app::serve {
namespace {

// A recursive-descent parser for one use: i_ starts at 0 and is not reset, so each text needs a
// new Parser. Its helpers return false on a mismatch, and some have moved the cursor by then, so a
// failure must end the parse and not lead to another attempt at the same place.
class Parser {
 public:
  // Neither the text nor the error string is copied; both must outlive the parser, and error must
  // not be null.
  Parser(std::string_view text, std::string* error) : s_(text), error_(error) {}

  // Reads name, colon and value in a loop until the closing brace. The map sorts members by name,
  // so their order in the text is lost.
  std::optional<JsonObject> Object() {
    JsonObject object;
    Blanks();
    if (!Take('{')) return Fail("the body is not a JSON object");
    Blanks();
    // The empty object is accepted only here, before the loop. After a comma the loop insists on
    // another name, which is how {"a":1,} is refused.
    if (Take('}')) return End(std::move(object));
    for (;;) {
      Blanks();
      std::string name;
      if (!String(&name)) return Fail("a member's name is not a string");
      Blanks();
      if (!Take(':')) return Fail("a ':' is missing after \"" + name + "\"");
      Blanks();
      JsonValue value;
      // Value has already recorded its reason, so nothing is added here.
      if (!Value(&value)) return std::nullopt;
      if (!object.emplace(std::move(name), std::move(value)).second) return Fail("a member is given twice");
      Blanks();
      if (Take('}')) return End(std::move(object));
      if (!Take(',')) return Fail("a ',' or '}' is missing");
    }
  }

 private:
  // Allows blanks after the closing brace and nothing else, so {} followed by x is refused even
  // though the object itself was complete.
  std::optional<JsonObject> End(JsonObject object) {
    Blanks();
    if (i_ != s_.size()) return Fail("there is more after the object");
    return object;
  }

  // Keeps the first reason and ignores later ones, since the first is closest to the cause. The
  // nullopt it returns lets Object fail in one statement; functions that return bool discard it
  // with the comma operator.
  std::nullopt_t Fail(std::string why) {
    if (error_->empty()) *error_ = std::move(why);
    return std::nullopt;
  }

  // Skips just the four blanks JSON allows; isspace would also accept others, such as a vertical
  // tab.
  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // Steps over c if it is next, and otherwise leaves the cursor where it is, so it can also test
  // for optional characters.
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Matches a literal without looking at what follows it. With "truex" it takes "true", and the x
  // is then refused by Object, which wants a comma or a brace.
  bool Word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  // Chooses the kind by the first character and fills v, which must arrive newly made: the false
  // and null branches rely on its default members. Each failing path records a reason before
  // returning false.
  bool Value(JsonValue* v) {
    // Must come before s_[i_] is read: text such as {"a": ends exactly here.
    if (i_ >= s_.size()) return Fail("a value is missing"), false;
    const char c = s_[i_];
    if (c == '"') {
      v->kind = JsonValue::Kind::String;
      return String(&v->text) || (Fail("a string is not valid"), false);
    }
    if (c == '{' || c == '[') return Fail("nested values are not accepted"), false;
    if (Word("true")) { v->kind = JsonValue::Kind::Bool; v->flag = true; return true; }
    if (Word("false")) { v->kind = JsonValue::Kind::Bool; return true; }
    if (Word("null")) { v->kind = JsonValue::Kind::Null; return true; }
    if (c == '-' || (c >= '0' && c <= '9')) {
      v->kind = JsonValue::Kind::Number;
      return Number(&v->text) || (Fail("a number is not valid"), false);
    }
    return Fail("a value is not valid"), false;
  }

  // Takes a run of decimal digits and fails when there is none. Callers use it where at least one
  // digit is required.
  bool Digits() {
    const size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  // Checks the JSON number grammar but converts nothing: the characters are kept as written, so
  // 2.50 stays "2.50", with no rounding and no overflow for long numbers.
  bool Number(std::string* out) {
    const size_t start = i_;
    Take('-');
    // A leading 0 must stand alone before any fraction or exponent. In 012 the number ends after
    // the 0, and Object then fails on the 1 because it expects a comma or a brace.
    if (Take('0')) {
      // no leading zeros
    } else if (!Digits()) {
      return false;
    }
    // A point needs a digit after it: 1.5 passes and "1." does not.
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      // Takes at most one sign: a minus is tried only if there was no plus, so 1e+-5 fails at the
      // digits.
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    *out = std::string(s_.substr(start, i_ - start));
    return true;
  }

  // Appends one code point as one to four bytes, six bits in each continuation byte. For example
  // 0xE9 is below 0x800 and becomes 0xC3 0xA9. It does not check cp; String must have refused lone
  // surrogates, and a surrogate pair cannot exceed 0x10FFFF.
  static void PutUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Reads exactly four hex digits in either case, shifting four bits for each: "00e9" gives 0xE9.
  // cp is set only on success.
  bool Hex4(uint32_t* cp) {
    // Tests for all four characters at once, so the loop can index without checking the end again.
    if (i_ + 4 > s_.size()) return false;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else return false;
    }
    *cp = v;
    return true;
  }

  // Decodes a quoted string into out and returns false without a reason; the caller adds one that
  // fits a name or a value. On failure out may hold part of the text.
  bool String(std::string* out) {
    if (!Take('"')) return false;
    out->clear();
    for (;;) {
      if (i_ >= s_.size()) return false;
      // Read as unsigned: with a signed char, bytes of 0x80 and above would be negative and the
      // control character test below would refuse all non-ASCII text.
      const unsigned char c = static_cast<unsigned char>(s_[i_++]);
      // Raw bytes are copied one at a time, so whether they form valid UTF-8 can be told only once
      // the string is complete.
      if (c == '"') return IsUtf8(*out);
      if (c < 0x20) return false;
      if (c != '\\') {
        *out += static_cast<char>(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          // A low surrogate is valid only as the second half of a pair, which the next branch
          // consumes; met here, it stands alone.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            // A high surrogate must be followed at once by an escaped low one. The || chain stops
            // at the first mismatch, so low is compared only after Hex4 has set it.
            if (!Take('\\') || !Take('u') || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          PutUtf8(cp, out);
          break;
        }
        default:
          return false;
      }
    }
  }

  std::string_view s_;
  // Next character to read. It never passes s_.size(), which Word relies on because substr throws
  // for a start beyond the end.
  size_t i_ = 0;
  std::string* error_;
};

}  // namespace

// Clears error first, since Fail writes only into an empty string and an old reason would
// otherwise hide the new one. After success error is empty.
std::optional<JsonObject> ParseJsonObject(std::string_view text, std::string* error) {
  error->clear();
  return Parser(text, error).Object();
}

// Takes the length from each lead byte, then rebuilds the code point to test its range. Empty text
// counts as well formed.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // more is the number of continuation bytes still to come; cp starts with the payload bits of
    // the lead byte.
    int more;
    uint32_t cp;
    // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms of ASCII. Two-byte
    // sequences therefore need no range check later.
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      // Stray continuation bytes (0x80 to 0xBF), 0xC0, 0xC1 and everything above 0xF4 end up here.
      return false;
    }
    for (int k = 1; k <= more; ++k) {
      // Text cut off in the middle of a sequence is refused, not read past its end.
      if (i + k >= text.size()) return false;
      const unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      // Adds six bits for each byte: for 0xC3 0xA9, cp goes from 3 to (3 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (n & 0x3F);
    }
    // The lead byte alone cannot settle these cases. 0xE0 0x80 0x80 decodes to 0, which is
    // overlong, and 0xED 0xA0 0x80 to 0xD800, a surrogate.
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// Bytes of 0x80 and above pass through unchanged, so the result is valid UTF-8 only if text is;
// nothing is checked here.
std::string JsonString(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    // Unsigned, so non-ASCII bytes are not taken for control characters and the shift below gives
    // an index from 0 to 15.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // '<' too, so an answer can never close a script element.
        if (c < 0x20 || c == '<') {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// Starts a member; the caller must append exactly one value right after it. Repeated names are not
// detected, though ParseJsonObject would refuse such an object.
void JsonWriter::Name(std::string_view name) {
  // text_ is just "{" until the first member, so a length above 1 means a comma is due.
  if (text_.size() > 1) text_ += ',';
  text_ += JsonString(name);
  text_ += ':';
}

JsonWriter& JsonWriter::String(std::string_view name, std::string_view value) {
  Name(name);
  text_ += JsonString(value);
  return *this;
}

// Appends the digits without quotes or checks, so the caller must pass a valid JSON number; an
// empty string would leave the member without a value.
JsonWriter& JsonWriter::Number(std::string_view name, std::string_view number) {
  Name(name);
  text_ += number;
  return *this;
}

JsonWriter& JsonWriter::Int(std::string_view name, long value) { return Number(name, std::to_string(value)); }

JsonWriter& JsonWriter::Bool(std::string_view name, bool value) {
  Name(name);
  text_ += value ? "true" : "false";
  return *this;
}

// This is how objects are nested: the history answer builds its row with one writer and hands the
// finished text to another. The json is not checked, and broken text breaks the whole object.
JsonWriter& JsonWriter::Raw(std::string_view name, std::string_view json) {
  Name(name);
  text_ += json;
  return *this;
}

}  // namespace app::serve
