// Writing a text as an expression literal and back.
//
// A string literal is enclosed in single quotes and a quote inside it is
// written twice: the text O'Brien is the literal 'O''Brien'.  QUOTE does the
// doubling (without adding the enclosing quotes); UNQUOTE undoes it, turning
// every '' into ' and leaving a lone ' as it is.
#pragma once

#include <string>
#include <string_view>

namespace rt {

std::string QUOTE(std::string_view text);
std::string UNQUOTE(std::string_view text);

// The complete literal: "'" + QUOTE(text) + "'".
std::string StringLiteral(std::string_view text);

}  // namespace rt
