/*
 * Maps the browser's identifiers to row numbers of kMethods and kProperties through two vectors
 * parallel to those tables, which refreshScriptNames must fill before a lookup can find anything.
 */
#include "script_names.h"

#include <vector>

#include "method_table.h"
#include "npn_gate.h"
#include "property_table.h"

namespace {
// A row's identifier; nullptr for the rows the page lacks.
std::vector<NPIdentifier> g_methods;
std::vector<NPIdentifier> g_properties;

int indexOf(const std::vector<NPIdentifier>& ids, NPIdentifier name) {
  // Rows the page lacks hold nullptr, so a null name would otherwise match the first of them.
  if (!name) return -1;
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

void np::refreshScriptNames() {
  g_methods.assign(kMethods.size(), nullptr);
  for (std::size_t i = 0; i < kMethods.size(); ++i)
    if (kMethods[i].page) g_methods[i] = NPN_GetStringIdentifier(kMethods[i].page);
  g_properties.assign(kProperties.size(), nullptr);
  for (std::size_t i = 0; i < kProperties.size(); ++i)
    if (kProperties[i].page) g_properties[i] = NPN_GetStringIdentifier(kProperties[i].name);
}

int np::scriptMethodIndex(NPIdentifier name) { return indexOf(g_methods, name); }
int np::scriptPropertyIndex(NPIdentifier name) { return indexOf(g_properties, name); }
