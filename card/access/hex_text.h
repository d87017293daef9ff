// Byte strings as upper-case hexadecimal text in memory from the browser's
// allocator; the encoder itself is hex.h.
#pragma once

#include <cstdint>

#include "hex.h"

// New text of 2n characters plus a zero, from the browser's allocator.
char* ByteToStr(int n, const uint8_t* bytes);
// New zero-terminated copy of bytes[start, start + length), from the browser's allocator.
uint8_t* GetValues(const uint8_t* bytes, int start, int length);
