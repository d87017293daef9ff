// The product's one version (the build's KELWEBATM_VERSION, from
// packaging/changelog) and the protocol the page library speaks with the
// extension's content script: a library and an extension of other protocols
// refuse each other with the part to update.
#pragma once

inline constexpr int kPageProtocol = 2;

namespace ref {
constexpr const char* kelwebatmVersion() { return KELWEBATM_VERSION; }
}  // namespace ref
