// The one allocation function for memory handed to the browser or taken for
// work copies. Inside a browser it is the browser's allocator; without one
// (a native host calling MainFun, or the tests) it falls back to zero-filled
// system memory.
#pragma once

#include <cstdint>

using BrowserMemAlloc = void* (*)(uint32_t size);
using BrowserMemFree = void (*)(void* ptr);

void* NPN_MemAlloc(uint32_t size);
void NPN_MemFree(void* ptr);

namespace np {

// Installed by the plug-in entry when the browser hands over its function table.
void setBrowserAllocator(BrowserMemAlloc alloc, BrowserMemFree release);

// A new zero-terminated copy of text from NPN_MemAlloc; nullptr when out of memory.
char* newText(const char* text);
char* newText(const char* text, uint32_t length);

}  // namespace np
