// The keyed-file driver's bulk load (sqlite_bulk.cpp; the promises are
// rt::BulkLoad's).
#pragma once

#include <memory>
#include <string>

#include "runtime/storage/driver.h"

namespace rt::sql {

int StartBulkLoad(const FileDecl& decl, const std::string& path, std::unique_ptr<DriverBulkLoad>* out);

}  // namespace rt::sql
