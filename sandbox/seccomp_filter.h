// The seccomp filter every sandboxed program loads: what no part of the
// card programs ever needs, refused with EPERM (clone3 with ENOSYS, so the
// C library falls back to clone, whose flags the filter checks). The
// classic BPF program is written here from the table of refusals.
#pragma once

#include <linux/filter.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace sandbox::seccomp {

bool available();

// Loads the filter for all threads, refusing execve too unless programs
// may run, and memory files that could be executed unless asked for;
// false with the reason. The caller has set no_new_privs.
bool load(bool runPrograms, bool memoryFiles, std::string* problem);

// One test of an argument, on all its 64 bits or, where the kernel reads
// an int, on the low 32 only.
struct Compare {
  enum class Op { equal, notEqual, maskedEqual };  // maskedEqual: (arg & mask) == value
  unsigned arg = 0;
  Op op = Op::equal;
  bool low32 = false;
  std::uint64_t mask = ~std::uint64_t{0};
  std::uint64_t value = 0;
};

// One refusal: a call (its number here; -1 where this architecture lacks
// it), the tests on its arguments that must all hold (none: every use), and
// the error it gets. Several refusals of one call: any that holds refuses.
struct Refusal {
  const char* name;
  long call;
  int error = EPERM;
  std::vector<Compare> when = {};
};

// The table and the program made from it, for the test that holds the one
// to the other.
std::vector<Refusal> refusals(bool runPrograms, bool memoryFiles);
// Empty when the table does not fit a program of this build.
std::vector<sock_filter> program(bool runPrograms, bool memoryFiles);

}  // namespace sandbox::seccomp
