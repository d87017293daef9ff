// What each card program may touch once in its sandbox, in one place.
//
// The hosts (webatm and the bridge host) start the renderer, which inherits
// their domain and can only narrow it: whatever the renderer needs before it
// narrows (connecting to its display), the hosts allow too.
#pragma once

#include <string>

#include "sandbox.h"

namespace sandbox {

// webatm and the bridge host, with the module they loaded or may load (each
// one's folder is readable, the renderer beside it executable) and the
// settings file they read ("" for none).
Rules hostRules(const std::vector<std::string>& modulePaths, const std::string& settingsPath);

// The renderer, once its display is open.
Rules rendererRules();

}  // namespace sandbox
