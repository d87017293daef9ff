// The sandbox a program enters once it holds what it needs (its module
// loaded, its settings read, its display open): from then on it reads,
// writes and executes only what its rules list (Landlock, at the highest ABI
// both the kernel and this code know; best effort: without Landlock the
// program runs as before), and a seccomp filter refuses network sockets
// other than AF_UNIX, ptrace, mounts, namespaces, the keyring, executable
// memory files and executing a descriptor, typing into a terminal,
// userfaultfd, perf events, persona changes and new privileges. A refused
// call fails with EPERM (EACCES for a path Landlock refuses, ENOSYS for
// clone3); nothing is killed.
//
// Landlock confines the calling thread and what it starts afterwards, and a
// child's own rules can only narrow its parent's: enter before starting
// threads. The seccomp filter covers every thread.
//
// The one way to run without it (for the benchmarks' comparison) is
// KELWEBATM_SANDBOX=off in the environment when the program starts: the
// program reads it with sandbox::chosenAtStart() before it loads anything
// that could change its environment. KELWEBATM_SANDBOX_TEST_ABI=N, read the
// same way, caps the Landlock ABI, so that the tests see what an older
// kernel leaves open.
#pragma once

#include <string>
#include <vector>

namespace sandbox {

struct Rules {
  std::vector<std::string> read;     // files and folders (with all beneath) to read
  std::vector<std::string> write;    // files and folders to read, write, create in and remove from
  std::vector<std::string> execute;  // files to execute (and read)
  std::vector<std::string> connect;  // unix sockets to reach by their path (where the kernel can refuse the rest)
  bool abstractUnix = true;          // false: no abstract unix socket outside the domain (ABI 6)
  bool runPrograms = true;           // false: no exec at all, whatever Landlock allows
  bool memoryFiles = false;          // memory files without the no-exec seal (Wayland's buffers)
};

struct State {
  int kernelAbi = 0;      // the Landlock ABI the kernel offers; 0 without Landlock
  int landlockAbi = 0;    // the ABI in force (or that would be): the kernel's, at most the highest known here
  bool landlock = false;  // in force (probe: available)
  bool seccomp = false;   // in force (probe: available)
  bool off = false;       // left off by KELWEBATM_SANDBOX=off
  int abiCap = 0;         // a test's cap on the ABI (KELWEBATM_SANDBOX_TEST_ABI); 0: none
  std::string problem;    // why a part is not in force; empty when both are
};

// Whether this process is to enter the sandbox; read once, before the
// program loads a module.
bool chosenAtStart();

// What this kernel gives, entering nothing.
State probe();

// Enters the sandbox (unless chosenAtStart() said off); what is in force.
// Paths that do not exist are left out.
State enter(const Rules& rules);

// One line: "Landlock ABI 6 (the kernel's 11), seccomp: in force".
std::string describe(const State& state);

// What the rules confine at the state's ABI: "files, TCP, signals, ...".
std::string confined(const State& state, const Rules& rules);

// The program's one message about its sandbox, through the log seam, and
// only when a part is not in force: "sandbox: ...".
void report(const State& state);

}  // namespace sandbox
