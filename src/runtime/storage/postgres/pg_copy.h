// Rows for COPY in its binary form, which imports use: values travel as
// data, never as SQL text, and need no escaping.  Columns: ver, f1..fn,
// b1.. (blobs empty).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/storage/driver.h"
#include "runtime/storage/postgres/pg_conn.h"

namespace rt::pg {

std::string CopyHeader();
// `number`, when given, goes first: a batch's own numbering of its rows.
void AppendCopyRow(std::string& data, const FileDecl& decl, const RecordImage& image, const int64_t* number = nullptr);
void CopyTrailer(std::string& data);
// Sends `data` (header, rows, trailer) into `table`; true when the server
// took every row, else `*result` holds its answer (null when the
// connection failed).
// `numbered`: the rows begin with their number, into column n.
bool CopyRows(Conn& c, const FileDecl& decl, const std::string& table, const std::string& data, Result* result,
              bool numbered = false);
// "ver,f1,...,fn,b1,..."
std::string CopyColumns(const FileDecl& decl);

}  // namespace rt::pg
