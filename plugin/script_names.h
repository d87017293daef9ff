// The browser's identifiers of the method and property names, obtained at
// every instance creation (the browser answers the same identifier for the
// same name each time).
#pragma once

#include <cstddef>

#include "npapi.h"

void script_names_refresh();
// The row of kMethods or kProperties whose page name has this identifier, or -1.
int script_method_index(NPIdentifier name);
int script_property_index(NPIdentifier name);
