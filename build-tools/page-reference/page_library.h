// The page library's built files, written from its one source
// (web/page-library/src/library.js) and the module's tables: the classic
// script (kelwebatm-bridge.js), the ES module (kelwebatm-bridge.mjs) and the
// package's package.json.
#pragma once

#include <string>

#include "property_table.h"

namespace ref {
std::string pageLibraryClassic(const std::string& source);
std::string pageLibraryModule(const std::string& source);
std::string pagePackageJson();
}  // namespace ref

// The checks the library makes of a value before it is written, which the
// module would take and then ignore or refuse later: {property, pattern,
// what the pattern says}.
struct ValueCheck {
  const char* property;
  const char* pattern;
  const char* says;
};
extern const ValueCheck kValueChecks[];
extern const std::size_t kValueCheckCount;

namespace ref {
// The longest text a writable text property keeps whole, from its writer in
// the property table; -1 for a row the library does not measure.
int propertyCapacity(const PropertyEntry& p);
}  // namespace ref
