// Telling damaged keys from damaged records.  Keys can be rebuilt from the
// records (BUILD); records that cannot be read can only come back from a
// backup, so the two must never be reported alike.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "runtime/storage/driver.h"

namespace rt::sql {

// Reads every record of the table in row order, every column of it,
// without an index.  False when the engine found damage on the way; then
// `problem` says what and `count` holds the records read before it.
bool ReadEveryRecord(sqlite3* db, int64_t* count, std::string* problem);

// The whole check: every record, then the engine's integrity check of the
// keys and pages.  A file whose records all read but which fails the
// integrity check has damaged keys (a rebuild repairs it).
void CheckDatabase(sqlite3* db, FileCheck* out);

}  // namespace rt::sql
