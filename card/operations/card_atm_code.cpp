// The ATM code: pages call it and rely on its answer, nothing more. A silent
// success, so the message of the previous call stays.
#include "card_setup.h"

CardOutcome card_GetAtmCode(const char*, const char*, const char*) { return CardOutcome::success().silent(); }
