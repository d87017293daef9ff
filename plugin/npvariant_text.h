// Taking text out of the browser's variants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "npapi.h"

namespace np {
// True when args[index] exists and is a string variant. Anything else is never
// read as text.
bool variantIsText(const NPVariant* args, uint32_t argCount, uint32_t index);
}  // namespace np

// A zero-terminated copy of the string variant args[index], from NPN_MemAlloc
// and zero-filled first; nullptr when out of memory. The caller checks
// np::variantIsText first.
char* NPVariant2BSTR(const NPVariant* args, uint32_t index);

// The converted arguments of one call. They may hold a PIN, so each is zeroed
// over its whole allocation before it goes back to the allocator.
class ArgumentTexts {
 public:
  static constexpr uint32_t kMax = 4;
  ArgumentTexts() = default;
  ArgumentTexts(const ArgumentTexts&) = delete;
  ArgumentTexts& operator=(const ArgumentTexts&) = delete;
  ~ArgumentTexts();

  // Converts args[0 .. count-1]; false when out of memory (nothing is kept).
  bool convert(const NPVariant* args, uint32_t count);
  char* const* texts() const { return texts_; }

 private:
  void release();
  char* texts_[kMax] = {};
  uint32_t sizes_[kMax] = {};
};
