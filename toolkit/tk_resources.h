// The plug-in's own resource files, like pathForResource:ofType:.
#pragma once

#include <string>
#include <string_view>

namespace tk {

// Directory of the module this toolkit is linked into (the shared object or
// the executable), found from the address of one of our functions.
std::string moduleDirectory();

// $KELWEBATM_RESOURCES if set, else "resources" beside the module.
std::string resourceDirectory();

// Path of the file name.type (or name.<type in lower case>) in the resource
// directory; empty when there is none.
std::string pathForResource(std::string_view name, std::string_view type);

}  // namespace tk
