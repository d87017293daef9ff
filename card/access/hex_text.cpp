/*
 * Copies raw bytes into new buffers, as hex text or unchanged; both functions take a negative
 * count as 0 and return nullptr when allocation fails.
 */
#include "hex_text.h"

#include <cstring>

#include "browser_memory.h"

char* ByteToStr(int n, const uint8_t* bytes) {
  if (n < 0) n = 0;
  // Two digits per byte plus the zero: 8 bytes take 17.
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
