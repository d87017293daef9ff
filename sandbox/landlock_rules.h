// Landlock: the kernel's ABI and a ruleset made of our rules at that ABI.
#pragma once

#include <string>

#include "sandbox.h"

namespace sandbox::landlock {

// The highest ABI whose rights this code names.
constexpr int kHighestKnownAbi = 6;

// The kernel's ABI, 0 without Landlock (not built in, or not enabled).
int kernelAbi();

// Restricts the calling thread to the rules at min(kernel, known) ABI; false
// with the reason. Needs no_new_privs set first.
bool restrict(const Rules& rules, int abi, std::string* problem);

}  // namespace sandbox::landlock
