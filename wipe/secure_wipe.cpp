#include "secure_wipe.h"

#include <string.h>

namespace wipe {

void secureWipe(void* p, std::size_t n) {
  if (p && n) explicit_bzero(p, n);
}

}  // namespace wipe
