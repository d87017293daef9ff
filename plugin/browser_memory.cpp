#include "browser_memory.h"

#include <cstdlib>
#include <cstring>

namespace {
BrowserMemAlloc g_alloc = nullptr;
BrowserMemFree g_free = nullptr;
}  // namespace

void np::setBrowserAllocator(BrowserMemAlloc alloc, BrowserMemFree release) {
  // Both or neither: memory from one allocator must go back to the same one.
  if (alloc && release) {
    g_alloc = alloc;
    g_free = release;
  } else {
    g_alloc = nullptr;
    g_free = nullptr;
  }
}

void* NPN_MemAlloc(uint32_t size) {
  if (g_alloc) return g_alloc(size);
  return std::calloc(1, size == 0 ? 1 : size);
}

void NPN_MemFree(void* ptr) {
  if (!ptr) return;
  if (g_free)
    g_free(ptr);
  else
    std::free(ptr);
}

char* np::newText(const char* text, uint32_t length) {
  char* copy = static_cast<char*>(NPN_MemAlloc(length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* np::newText(const char* text) {
  return np::newText(text ? text : "", text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}
