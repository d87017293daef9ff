// What one embedded instance holds, and the scriptable object it hands out.
#pragma once

#include "npapi.h"

struct PluginInstance {
  NPP instance;
  NPObject* object;  // one reference, given back at NPP_Destroy
  char* GET_URL;     // page URL from NPN_MemAlloc, zero-terminated; nullptr when unreadable
  // The top-level page's URL (the page itself when it is not in a frame), as
  // GET_URL; nullptr when unreadable, as from a frame of another origin.
  char* TOP_URL;
  // What ErrorInfo reads for a page that may not use the card: the message of
  // its own last refusal, never the card session's.
  char refusal[96];
};

// The page's view of the plug-in: the browser's object header, then the
// instance it was made for (nullptr once that instance is destroyed).
struct ScriptableObject {
  NPObject header;
  PluginInstance* owner;
};

namespace np {
// The class table shared by every instance.
NPClass* scriptableClass();
}  // namespace np
