// The browser's identifiers of the method and property names, obtained at
// every instance creation (the browser answers the same identifier for the
// same name each time).
#pragma once

#include <cstddef>

#include "npapi.h"

namespace np {

void refreshScriptNames();
// The row of kMethods or kProperties whose page name has this identifier, or -1.
int scriptMethodIndex(NPIdentifier name);
int scriptPropertyIndex(NPIdentifier name);

}  // namespace np
