// The default table of numbered error messages, in the packed form that
// ErrorReporter::RegisterErrorTable reads: a 16-bit little-endian row count,
// then per row a 16-bit little-endian number, an 8-bit severity, an 8-bit
// title length and the title, an 8-bit message length and the message.
#pragma once

#include <string>

namespace kit {

// Built once; the texts live for the whole run.
const std::string& DefaultErrorTable();

}  // namespace kit
