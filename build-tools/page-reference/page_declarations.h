// The page library's TypeScript declarations (kelwebatm-bridge.d.ts), written
// from the hand-written declarations (web/page-library/src/declarations.d.ts),
// the module's method and property tables and the bridge's error names.
#pragma once

#include <optional>
#include <string>

namespace ref {
// nullopt when the source lacks its note or the marker of the tables' place.
std::optional<std::string> pageDeclarations(const std::string& source);
}  // namespace ref
