/*
 * Zeroes n bytes through explicit_bzero; a null pointer or zero length does nothing.
 */
#include "secure_wipe.h"

#include <string.h>

void secure_wipe(void* p, std::size_t n) {
  if (p && n) explicit_bzero(p, n);
}
