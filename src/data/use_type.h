// How a caller claims a file (FileAccess::ClaimFile) and the record
// reference that an access object works on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/data/record_layout.h"

namespace kit {

// Use types.  0 and 1 behave as UseBorrow.
enum UseType : uint8_t {
  UseBorrow = 2,      // scope bookkeeping; a nested procedure's use saves the file state
  UseKeepRecord = 3,  // scope bookkeeping, but a saved state is dropped, not restored
  UseCheckOnly = 4,   // only the lazy-open check
  UseEnsureOpen = 5,  // open a lazily opened file physically now
};

// A record buffer: where it is, how it is laid out and how long it is.
struct RecordRef {
  std::byte* address = nullptr;
  const rt::RecordLayout* layout = nullptr;
  size_t length = 0;
};

}  // namespace kit
