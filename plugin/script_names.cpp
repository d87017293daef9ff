#include "script_names.h"

#include "method_table.h"
#include "npn_gate.h"
#include "property_table.h"

namespace {
NPIdentifier g_methods[kMethodCount] = {};
NPIdentifier g_properties[kPropertyCount] = {};

template <std::size_t N>
int indexOf(const NPIdentifier (&ids)[N], NPIdentifier name) {
  if (!name) return -1;
  for (std::size_t i = 0; i < N; ++i)
    if (ids[i] == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

void script_names_refresh() {
  for (std::size_t i = 0; i < kMethodCount; ++i) g_methods[i] = NPN_GetStringIdentifier(kPageMethods[i].name);
  for (std::size_t i = 0; i < kPropertyCount; ++i)
    g_properties[i] = NPN_GetStringIdentifier(kPageProperties[i].name);
}

int script_method_index(NPIdentifier name) { return indexOf(g_methods, name); }
int script_property_index(NPIdentifier name) { return indexOf(g_properties, name); }
