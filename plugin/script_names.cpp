/*
 * Keeps the browser's identifiers in two arrays parallel to kMethods and kProperties, so an index
 * found here is the row number there; script_names_refresh must run before a lookup can match.
 */
#include "script_names.h"

#include "method_table.h"
#include "npn_gate.h"
#include "property_table.h"

namespace {
NPIdentifier g_methods[kMethodRowCount] = {};  // nullptr for the rows the page lacks
NPIdentifier g_properties[kPropertyRowCount] = {};  // nullptr for the rows the page lacks

template <std::size_t N>
int indexOf(const NPIdentifier (&ids)[N], NPIdentifier name) {
  // Rows the page lacks hold nullptr, so a null name would otherwise match the first of them.
  if (!name) return -1;
  for (std::size_t i = 0; i < N; ++i)
    if (ids[i] == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

void script_names_refresh() {
  for (std::size_t i = 0; i < kMethodRowCount; ++i)
    g_methods[i] = kMethods[i].page ? NPN_GetStringIdentifier(kMethods[i].page) : nullptr;
  for (std::size_t i = 0; i < kPropertyRowCount; ++i)
    g_properties[i] = kProperties[i].page ? NPN_GetStringIdentifier(kProperties[i].name) : nullptr;
}

int script_method_index(NPIdentifier name) { return indexOf(g_methods, name); }
int script_property_index(NPIdentifier name) { return indexOf(g_properties, name); }
