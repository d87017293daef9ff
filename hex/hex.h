// Bytes as upper-case hexadecimal text, two characters a byte, and back: the
// one hex encoder of the module and the tools beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hex {

// Decodes 2n characters of text into n bytes; returns n. Does not validate.
int decode(const char* text, uint8_t* bytes, int n);
// True when the first 2n characters are all hex digits ("0"-"9", "A"-"F").
bool isHexText(const char* text, int n);
// Encodes n bytes into out, which holds at least 2n + 1 characters.
void encode(const uint8_t* bytes, int n, char* out);
// The same as a string, with separator between the bytes when it is not '\0'.
std::string text(const uint8_t* bytes, std::size_t n, char separator = '\0');

}  // namespace hex
