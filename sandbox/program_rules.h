// What each card program may touch once in its sandbox, in one place.
//
// The hosts (webatm and the bridge host) never start the renderer
// themselves: a launcher they start before they restrict themselves does,
// so the renderer's domain is the launcher's, narrowed, and the hosts' holds
// no desktop. Whatever the renderer needs before it narrows (connecting to
// its display), the launcher allows.
#pragma once

#include <string>

#include "sandbox.h"

namespace sandbox {

// webatm and the bridge host, with the module they loaded or may load (each
// one's folder is readable), the settings file they read ("" for none) and
// the card service's socket, the one unix socket they may reach by path:
// no display, no bus, no program started.
Rules hostRules(const std::vector<std::string>& modulePaths, const std::string& settingsPath,
                const std::string& serviceSocket);

// The renderer's launcher: what the renderer needs until its display is
// open, and the renderer program as the one it may execute.
Rules launcherRules(const std::string& rendererProgram);

// The renderer, once its display is open.
Rules rendererRules();

}  // namespace sandbox
