// Unpredictable bytes from the operating system, for secrets (session
// tokens, pairing codes): never a seeded generator whose state could be
// guessed from what it made before.
#pragma once

#include <cstddef>
#include <string>

namespace rt {

// Fills buffer with size bytes from the kernel's generator; waits for it
// rather than answering weaker bytes.
void RandomBytes(void* buffer, std::size_t size);

// size random bytes as 2*size lower-case hexadecimal digits.
std::string RandomHex(std::size_t size);

}  // namespace rt
