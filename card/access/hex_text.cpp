#include "hex_text.h"

#include <cstring>

#include "browser_memory.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

uint8_t nibble(char c) {
  // Up to '9' a digit, above it the code minus 0x37 ('A' = 10).
  const auto u = static_cast<uint8_t>(c);
  return static_cast<uint8_t>(u <= '9' ? u - '0' : u - 0x37);
}
}  // namespace

int ACSII2BYTE(const char* text, uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i)
    bytes[i] = static_cast<uint8_t>((nibble(text[2 * i]) << 4) | (nibble(text[2 * i + 1]) & 0x0F));
  return n;
}

bool card_IsHexText(const char* text, int n) {
  if (!text) return false;
  for (int i = 0; i < 2 * n; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;  // also stops at '\0'
  }
  return true;
}

void card_EncodeHex(const uint8_t* bytes, int n, char* out) {
  for (int i = 0; i < n; ++i) {
    out[2 * i] = kHexDigits[bytes[i] >> 4];
    out[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
  }
  out[2 * n] = '\0';
}

char* ByteToStr(int n, const uint8_t* bytes) {
  if (n < 0) n = 0;
  char* text = static_cast<char*>(NPN_MemAlloc(static_cast<uint32_t>(2 * n + 1)));
  if (!text) return nullptr;
  card_EncodeHex(bytes, n, text);
  return text;
}

uint8_t* GetValues(const uint8_t* bytes, int start, int length) {
  if (length < 0) length = 0;
  auto* copy = static_cast<uint8_t*>(NPN_MemAlloc(static_cast<uint32_t>(length + 1)));
  if (!copy) return nullptr;
  std::memset(copy, 0, static_cast<std::size_t>(length) + 1);
  if (length) std::memcpy(copy, bytes + start, static_cast<std::size_t>(length));
  return copy;
}
