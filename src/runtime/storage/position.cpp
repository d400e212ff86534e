/*
 * Writes a row's place in an order as one line of text and reads it back. OrderTag() names the
 * order, and EncodePosition() joins tag, row id and escaped values with ';'. DecodePosition() can
 * split at each ';' because escaping leaves none inside a value. It returns the values still
 * escaped, since the text does not tell integers from strings; DecodePositionValue() finishes each
 * one once the column's kind is known.
 */
#include "runtime/storage/position.h"

#include <charconv>

namespace rt {
namespace {

const char kHex[] = "0123456789ABCDEF";

bool NeedsEscape(unsigned char c) {
  return c <= ' ' || c >= 0x7F || c == ';' || c == '%' || c == '~';
}

// Writes a byte as '%' and two hex digits, so "a;b" becomes "a%3Bb".
void Escape(std::string_view s, std::string& out) {
  for (unsigned char c : s) {
    if (NeedsEscape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must be present: "%3" at the end is refused, while "%3B" just fits.
    if (i + 2 >= s.size()) return std::nullopt;
    int h = HexDigit(s[i + 1]), l = HexDigit(s[i + 2]);
    if (h < 0 || l < 0) return std::nullopt;
    out += static_cast<char>(h * 16 + l);
    i += 2;
  }
  return out;
}

std::optional<int64_t> ParseInt(std::string_view s) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up, so "12x" fails, as does a number beyond 64 bits.
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::string OrderTag(const std::vector<OrderPart>& order) {
  // Other tags begin with a field number, so "F" cannot be mistaken for one.
  if (order.empty()) return "F";
  std::string tag;
  for (const auto& p : order) {
    if (!tag.empty()) tag += ',';
    tag += std::to_string(p.field);
    tag += p.ascending ? 'a' : 'd';
    if (p.noCase) tag += 'n';
  }
  return tag;
}

std::string EncodePosition(std::string_view tag, int64_t id, const std::vector<SqlValue>& values) {
  std::string head(tag);
  head += ';';
  head += std::to_string(id);
  std::string out = head;
  for (const auto& v : values) {
    out += ';';
    if (std::holds_alternative<std::monostate>(v)) {
      out += '~';
    } else if (std::holds_alternative<int64_t>(v)) {
      out += std::to_string(std::get<int64_t>(v));
    } else {
      Escape(std::get<std::string>(v), out);
    }
    // Drops all values, not just the last, so a reader never meets a partial list.
    if (out.size() > kMaxPositionLength) return head;
  }
  return out;
}

std::optional<DecodedPosition> DecodePosition(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  DecodedPosition d;
  size_t a = text.find(';');
  if (a == std::string_view::npos || a == 0) return std::nullopt;
  d.tag = std::string(text.substr(0, a));
  std::string_view rest = text.substr(a + 1);
  size_t b = rest.find(';');
  auto id = ParseInt(rest.substr(0, b));
  if (!id || *id <= 0) return std::nullopt;
  d.id = *id;
  // "7a;12" has no values, but "7a;12;" has one, an empty text.
  if (b != std::string_view::npos) {
    d.hasValues = true;
    rest = rest.substr(b + 1);
    while (true) {
      size_t c = rest.find(';');
      d.values.emplace_back(rest.substr(0, c));
      if (c == std::string_view::npos) break;
      rest = rest.substr(c + 1);
    }
  }
  return d;
}

std::optional<SqlValue> DecodePositionValue(std::string_view escaped, SqlKind kind) {
  // Only NULL is a bare '~'; a string holding a tilde arrives as "%7E".
  if (escaped == "~") return SqlValue{};
  if (kind == SqlKind::Integer) {
    auto v = ParseInt(escaped);
    if (!v) return std::nullopt;
    return SqlValue{*v};
  }
  auto s = Unescape(escaped);
  if (!s) return std::nullopt;
  return SqlValue{std::move(*s)};
}

}  // namespace rt
