// webatm doctor's line on the sandbox the card programs enter on this machine.
#pragma once

#include <string>

namespace webatm {
// "ok      sandbox: Landlock ABI 6 (the kernel's 11), seccomp: in force", or a
// note saying what is missing; never a problem: the card session works without.
std::string doctorSandbox();
}  // namespace webatm
