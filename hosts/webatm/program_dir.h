// The folder of this program, where webatm looks for what was installed or
// built beside it.
#pragma once

#include <string>

namespace webatm {
std::string programDir();
}  // namespace webatm
