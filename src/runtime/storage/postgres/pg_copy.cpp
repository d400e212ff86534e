/*
 * Builds a batch of records as one in-memory binary COPY stream and sends it over a thread's
 * connection. The caller puts the header first, then one row per record, then the trailer, and
 * passes the whole string to the sender. The stream carries no column names, so the row layout and
 * the column list must keep the same order.
 */
#include "runtime/storage/postgres/pg_copy.h"

#include <endian.h>

#include <algorithm>

#include "runtime/storage/table_columns.h"

namespace rt::pg {
namespace {

void Put16(std::string& b, int16_t v) {
  uint16_t n = htobe16(static_cast<uint16_t>(v));
  b.append(reinterpret_cast<const char*>(&n), 2);
}
void Put32(std::string& b, int32_t v) {
  uint32_t n = htobe32(static_cast<uint32_t>(v));
  b.append(reinterpret_cast<const char*>(&n), 4);
}
void Put64(std::string& b, int64_t v) {
  uint64_t n = htobe64(static_cast<uint64_t>(v));
  b.append(reinterpret_cast<const char*>(&n), 8);
}

}  // namespace

std::string CopyHeader() {
  // The length is explicit because the signature ends in a zero byte, which a plain C string would
  // drop.
  std::string data("PGCOPY\n\377\r\n\0", 11);
  Put32(data, 0);  // flags
  Put32(data, 0);  // no header extension
  return data;
}

void AppendCopyRow(std::string& data, const FileDecl& decl, const RecordImage& image, const int64_t* number) {
  const auto& layout = decl.Layout();
  int n = layout.FieldCount();
  // Counts every value that follows: 3 fields and 1 blob with a number give 2 + 3 + 1 = 6.
  Put16(data, static_cast<int16_t>((number ? 2 : 1) + n + decl.BlobCount()));
  if (number) {
    Put32(data, 8);
    Put64(data, *number);
  }
  Put32(data, 8);
  Put64(data, 1);
  for (int i = 1; i <= n; ++i) {
    SqlValue v = FieldToSql(image.record, *layout.Field(i));
    if (std::holds_alternative<int64_t>(v)) {
      // Binary COPY converts nothing, so an 8-byte integer needs a bigint column.
      Put32(data, 8);
      Put64(data, std::get<int64_t>(v));
    } else if (std::holds_alternative<std::string>(v)) {
      const std::string& t = std::get<std::string>(v);
      // With no zero byte, find gives npos and the full size wins; "ab\0c" gives 2.
      size_t len = std::min(t.size(), t.find('\0'));  // text ends at a zero byte
      Put32(data, static_cast<int32_t>(len));
      data.append(t, 0, len);
    } else {
      // Length -1 means null, with no bytes after it.
      Put32(data, -1);
    }
  }
  for (int b = 0; b < decl.BlobCount(); ++b) Put32(data, 0);
}

// A field count of -1 marks the end of the rows.
void CopyTrailer(std::string& data) { Put16(data, -1); }

std::string CopyColumns(const FileDecl& decl) {
  std::string columns = "ver";
  for (int i = 1; i <= decl.Layout().FieldCount(); ++i) columns += "," + FieldColumn(i);
  for (int b = 1; b <= decl.BlobCount(); ++b) columns += "," + BlobColumn(b);
  return columns;
}

bool CopyRows(Conn& c, const FileDecl& decl, const std::string& table, const std::string& data, Result* result,
              bool numbered) {
  std::string columns = (numbered ? "n," : "") + CopyColumns(decl);
  Result start(PQexec(c.raw(), ("COPY " + table + " (" + columns + ") FROM STDIN (FORMAT binary)").c_str()));
  bool ok = PQresultStatus(start.get()) == PGRES_COPY_IN &&
            PQputCopyData(c.raw(), data.data(), static_cast<int>(data.size())) == 1 &&
            PQputCopyEnd(c.raw(), nullptr) == 1;
  // The server's verdict on the rows arrives only after the end of the data; the loop below then
  // reads until null, which libpq requires before another command.
  Result end(ok ? PQgetResult(c.raw()) : nullptr);
  ok = ok && PQresultStatus(end.get()) == PGRES_COMMAND_OK;
  while (PGresult* more = PQgetResult(c.raw())) PQclear(more);
  *result = std::move(end);
  return ok;
}

}  // namespace rt::pg
