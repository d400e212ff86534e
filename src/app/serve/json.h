// The little JSON the scan station's API speaks: a request body is one
// object of plain members (strings, numbers, true/false/null), and answers
// are written member by member.  Anything else in a request (nesting,
// duplicate names, text that is not UTF-8, a trailing comma) is refused
// with a reason, never half read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app::serve {

struct JsonValue {
  enum class Kind { String, Number, Bool, Null };
  Kind kind = Kind::Null;
  std::string text;  // a string's value, or a number as written
  bool flag = false;
};

using JsonObject = std::map<std::string, JsonValue, std::less<>>;

// The object in text; nullopt with `error` set when text is not one.
std::optional<JsonObject> ParseJsonObject(std::string_view text, std::string* error);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// Builds one object: {"a":"x","b":2}.
class JsonWriter {
 public:
  JsonWriter& String(std::string_view name, std::string_view value);
  JsonWriter& Number(std::string_view name, std::string_view number);  // written as is
  JsonWriter& Int(std::string_view name, long value);
  JsonWriter& Bool(std::string_view name, bool value);
  JsonWriter& Raw(std::string_view name, std::string_view json);       // a value already JSON
  std::string Done() const { return text_ + "}"; }

 private:
  void Name(std::string_view name);
  std::string text_ = "{";
};

}  // namespace app::serve
