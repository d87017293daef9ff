/*
 * Answers with a fixed version text, newly made on each call.
 */
#include "browser_memory.h"
#include "card_access.h"

char* card_GetComVersion() { return card_NewText("1,0,0,2"); }
