/*
 * Returns a fixed version text with static storage; the caller frees nothing.
 */
#include "card_access.h"

const char* card_GetComVersion() { return "1,0,0,2"; }
