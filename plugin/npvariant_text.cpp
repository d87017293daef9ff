/*
 * Copies string arguments out of browser variants into zero-terminated buffers and wipes them when
 * done. ArgumentTexts runs NPVariant2BSTR once per argument and remembers each allocation's size
 * for the wipe. The type is not tested again during conversion, so np::variantIsText has to come
 * first.
 */
#include "npvariant_text.h"

#include <cstring>

#include "browser_memory.h"
#include "secure_wipe.h"

bool np::variantIsText(const NPVariant* args, uint32_t argCount, uint32_t index) {
  return args && index < argCount && args[index].type == NPVariantType_String &&
         (args[index].value.stringValue.UTF8Characters || args[index].value.stringValue.UTF8Length == 0);
}

char* NPVariant2BSTR(const NPVariant* args, uint32_t index) {
  const NPString& text = args[index].value.stringValue;
  // At this length the + 1 below would wrap to 0 and allocate far too little.
  if (text.UTF8Length == UINT32_MAX) return nullptr;
  char* copy = static_cast<char*>(NPN_MemAlloc(text.UTF8Length + 1));
  if (!copy) return nullptr;
  // The browser's allocator need not clear memory; the copy must end in a zero.
  std::memset(copy, 0, text.UTF8Length + 1);
  if (text.UTF8Length) std::memcpy(copy, text.UTF8Characters, text.UTF8Length);
  return copy;
}

ArgumentTexts::~ArgumentTexts() { release(); }

bool ArgumentTexts::convert(const NPVariant* args, uint32_t count) {
  release();
  // Too many arguments fail just as a lack of memory does; texts from an earlier call are already
  // wiped by now.
  if (count > kMax) return false;
  for (uint32_t i = 0; i < count; ++i) {
    texts_[i] = NPVariant2BSTR(args, i);
    if (!texts_[i]) {
      release();
      return false;
    }
    sizes_[i] = args[i].value.stringValue.UTF8Length + 1;
  }
  return true;
}

void ArgumentTexts::release() {
  for (uint32_t i = 0; i < kMax; ++i) {
    if (!texts_[i]) continue;
    wipe::secureWipe(texts_[i], sizes_[i]);
    NPN_MemFree(texts_[i]);
    texts_[i] = nullptr;
    sizes_[i] = 0;
  }
}
