// The shape every keyed-file driver gives a file's table, whatever stores
// it: a row id, a version, a column per field and one per blob, and which
// key's index walks an order.  The drivers' own schemas (sqlite/, postgres/)
// build their tables and indexes on these names.
#pragma once

#include <string>
#include <vector>

#include "runtime/storage/driver.h"
#include "runtime/storage/file_decl.h"

namespace rt {

std::string FieldColumn(int field);  // "f7"
std::string BlobColumn(int blob);    // "b1"

// "id,ver,f1,...,fn,b1,...": the columns a driver reads a whole row by.
std::string SelectList(const FileDecl& decl);

// Field i (from 1) belongs to some key; keys never hold NULL.  Entry 0 unused.
std::vector<bool> KeyFieldFlags(const FileDecl& decl);

// The key whose index walks `order` (the same fields, folding and
// directions), or 0.
int KeyForOrder(const FileDecl& decl, const std::vector<OrderPart>& order);

}  // namespace rt
