// An NPObject's life as a browser keeps it: made with one reference, its
// class's allocate and deallocate when it has them, the browser's memory
// when not. For what plays the browser (the bridge host, the tests' fake
// browser); the module itself only asks the browser.
#pragma once

#include <cstdint>

#include "npapi.h"

namespace np_object_life {

using Allocate = void* (*)(uint32_t size);
using Free = void (*)(void* memory);

inline NPObject* create(NPP npp, NPClass* cls, Allocate allocate) {
  if (!cls) return nullptr;
  NPObject* object = cls->allocate ? cls->allocate(npp, cls) : static_cast<NPObject*>(allocate(sizeof(NPObject)));
  if (!object) return nullptr;
  object->_class = cls;
  object->referenceCount = 1;
  return object;
}

inline NPObject* retain(NPObject* object) {
  if (object) ++object->referenceCount;
  return object;
}

// One reference less; the last one deallocates. A count already 0 is left.
inline void release(NPObject* object, Free free) {
  if (!object || object->referenceCount == 0 || --object->referenceCount > 0) return;
  if (object->_class && object->_class->deallocate)
    object->_class->deallocate(object);
  else
    free(object);
}

}  // namespace np_object_life
