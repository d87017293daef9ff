// Byte strings as upper-case hexadecimal text, two characters a byte.
#pragma once

#include <cstdint>

// Decodes 2n characters of text into n bytes; returns n. Does not validate.
int ACSII2BYTE(const char* text, uint8_t* bytes, int n);
// True when the first 2n characters are all hex digits ("0"-"9", "A"-"F").
bool card_IsHexText(const char* text, int n);
// New text of 2n characters plus a zero, from the browser's allocator.
char* ByteToStr(int n, const uint8_t* bytes);
// New zero-terminated copy of bytes[start, start + length), from the browser's allocator.
uint8_t* GetValues(const uint8_t* bytes, int start, int length);
// Encodes n bytes into out, which holds at least 2n + 1 characters.
void card_EncodeHex(const uint8_t* bytes, int n, char* out);
