/*
 * Turns bytes into upper-case hex and back by table lookup and nibble arithmetic; the caller sizes
 * the buffers, and isHexText is the check to run before decode when the text may be anything.
 */
#include "hex.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

uint8_t nibble(char c) {
  // Up to '9' a digit, above it the code minus 0x37 ('A' = 10).
  const auto u = static_cast<uint8_t>(c);
  return static_cast<uint8_t>(u <= '9' ? u - '0' : u - 0x37);
}
}  // namespace

// For "3A" the nibbles 3 and 10 give 0x30 | 0x0A = 0x3A. The cast and the mask drop surplus high
// bits.
int hex::decode(const char* text, uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i)
    bytes[i] = static_cast<uint8_t>((nibble(text[2 * i]) << 4) | (nibble(text[2 * i + 1]) & 0x0F));
  return n;
}

bool hex::isHexText(const char* text, int n) {
  if (!text) return false;
  for (int i = 0; i < 2 * n; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;  // also stops at '\0'
  }
  return true;
}

void hex::encode(const uint8_t* bytes, int n, char* out) {
  for (int i = 0; i < n; ++i) {
    out[2 * i] = kHexDigits[bytes[i] >> 4];
    out[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
  }
  out[2 * n] = '\0';
}

std::string hex::text(const uint8_t* bytes, std::size_t n, char separator) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    // Testing i keeps the separator between bytes: 0A FF with ':' gives "0A:FF".
    if (i && separator) text += separator;
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0F];
  }
  return text;
}
