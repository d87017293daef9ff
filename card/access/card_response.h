// The last response's status word, as text in shSW12 and as a number. The
// status table (card_status.h) is pure; these read the card context.
#pragma once

#include <cstdint>

void card_RetSW12();
int32_t card_get_SW12Code();
bool card_get_shSW12(char* destination, uint32_t capacity);
