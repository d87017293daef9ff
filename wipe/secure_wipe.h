// Zeroes memory that held a secret (key, PIN, PIN block, session key) in a
// way the compiler cannot drop, though nothing reads the memory again.
#pragma once

#include <cstddef>

namespace wipe {

void secureWipe(void* p, std::size_t n);

}  // namespace wipe
