// What one embedded instance holds, and the scriptable object it hands out.
#pragma once

#include "npapi.h"

struct PluginInstance {
  NPP instance;
  NPObject* object;  // one reference, given back at NPP_Destroy
  char* GET_URL;     // page URL from NPN_MemAlloc, zero-terminated; nullptr when unreadable
};

// The page's view of the plug-in: the browser's object header, then the
// instance it was made for (nullptr once that instance is destroyed).
struct ScriptableObject {
  NPObject header;
  PluginInstance* owner;
};

// The class table shared by every instance.
NPClass* scriptable_class();
