// The command-vector entry for native hosts.
#pragma once

#include <cstdint>

#include "np_entry.h"

// Answers are written into out, which must hold kMainFunOutputSize bytes;
// nothing is written past that.
inline constexpr int kMainFunOutputSize = 1024;

extern "C" {
// argv[0] the verb ("mth", "get", "set"), argv[1] the name, argv[2 .. argc-2]
// the arguments, argv[argc-1] a closing entry that is never read. Returns 0.
KELWEBATM_EXPORT int MainFun(char** argv, int argc, char* out);
}
