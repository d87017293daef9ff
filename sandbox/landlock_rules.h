// Landlock: the kernel's ABI and a ruleset made of our rules at that ABI.
#pragma once

#include <string>

#include "sandbox.h"

namespace sandbox::landlock {

// The highest ABI this code was made against: the rights up to ABI 6 by
// their ABI; those a later ABI brought (connecting to a unix socket by its
// path, UDP) wherever the kernel accepts them.
constexpr int kHighestKnownAbi = 11;

// The kernel's ABI, 0 without Landlock (not built in, or not enabled).
int kernelAbi();

// What a ruleset at this ABI confines on this kernel.
struct Confined {
  bool files = false;
  bool tcp = false;
  bool udp = false;
  bool signals = false;
  bool abstractUnix = false;  // only when the rules ask for it
  bool pathUnix = false;
};
Confined confinedAt(int abi, const Rules& rules);

// Restricts the calling thread to the rules at this ABI (at most the
// kernel's); false with the reason. Needs no_new_privs set first.
bool restrict(const Rules& rules, int abi, std::string* problem);

}  // namespace sandbox::landlock
