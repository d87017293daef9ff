// The seccomp filter every sandboxed program loads: what no part of the
// card programs ever needs, refused with EPERM (clone3 with ENOSYS, so the
// C library falls back to clone, whose flags the filter checks).
#pragma once

#include <string>

namespace sandbox::seccomp {

bool available();

// Loads the filter for all threads, refusing execve too unless programs
// may run, and memory files that could be executed unless asked for;
// false with the reason.
bool load(bool runPrograms, bool memoryFiles, std::string* problem);

}  // namespace sandbox::seccomp
