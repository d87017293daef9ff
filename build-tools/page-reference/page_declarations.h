// The page library's TypeScript declarations (kelwebatm-bridge.d.ts), written
// from the module's method and property tables and the bridge's error names.
#pragma once

#include <string>

std::string page_declarations();
