// The folder of this program, where webatm looks for what was installed or
// built beside it.
#pragma once

#include <string>

std::string webatm_program_dir();
