#include "runtime/core/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace rt {

void RandomBytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Without a generator no secret can be made; going on with a weak one
      // would be worse than stopping.
      std::abort();
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
}

std::string RandomHex(std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::vector<unsigned char> bytes(size);
  RandomBytes(bytes.data(), size);
  std::string text;
  text.reserve(size * 2);
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace rt
