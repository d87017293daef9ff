// The ATM code: pages call it and rely on its answer, nothing more. No
// conversion either, so the message of the previous call stays.
#include "card_setup.h"

bool card_GetAtmCode(const char*, const char*, const char*, int64_t* status) {
  *status = 0;
  return true;
}
