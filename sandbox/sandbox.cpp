/*
 * Reads two environment variables once at start-up, asks the kernel which confinement it has, and
 * applies a program's rules through Landlock and a seccomp filter. probe() fills a State with what
 * is available; enter() starts from that State, clears the flag of a part that could not be
 * applied and collects the reasons in problem. describe(), confined() and report() turn such a
 * State into text.
 */
#include "sandbox.h"

#include <elf.h>
#include <link.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "landlock_rules.h"
#include "log.h"
#include "seccomp_filter.h"

namespace sandbox {
namespace {

bool offInEnvironment() {
  const char* value = std::getenv("KELWEBATM_SANDBOX");
  return value && std::strcmp(value, "off") == 0;
}

int abiCapInEnvironment() {
  const char* value = std::getenv("KELWEBATM_SANDBOX_TEST_ABI");
  if (!value || !*value) return 0;
  char* end = nullptr;
  // Only a whole number in range counts: "6" gives 6, while "6x", "0" or a number above
  // kHighestKnownAbi gives 0, which means no cap.
  const long abi = std::strtol(value, &end, 10);
  return *end == '\0' && abi >= 1 && abi <= landlock::kHighestKnownAbi ? static_cast<int>(abi) : 0;
}

// Read before main, so before any module this program loads has run.
const bool g_chosen = !offInEnvironment();
const int g_abiCap = abiCapInEnvironment();

// The program interpreter (ld.so) of this program: the kernel opens it to
// execute a program, so executing anything needs it too.
std::string programInterpreter() {
  // Stays empty for a statically linked program, which has no PT_INTERP header; enter() then adds
  // nothing.
  std::string found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // p_vaddr is relative to where the program was loaded, so the load address is added to get
        // a usable pointer.
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_INTERP)
            *static_cast<std::string*>(data) = reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        return 1;  // the first entry is the program itself
      },
      &found);
  return found;
}

void addProblem(std::string* to, const std::string& what) { *to += (to->empty() ? "" : "; ") + what; }

}  // namespace

bool chosenAtStart() { return g_chosen; }

State probe() {
  State s;
  s.kernelAbi = landlock::kernelAbi();
  s.abiCap = g_abiCap;
  // Kernel ABI 11 with a cap of 6 gives 6, kernel ABI 4 with the same cap gives 4, and no Landlock
  // gives 0.
  s.landlockAbi = std::min(s.kernelAbi, g_abiCap ? g_abiCap : landlock::kHighestKnownAbi);
  s.landlock = s.kernelAbi > 0;
  s.seccomp = seccomp::available();
  s.off = !g_chosen;
  if (!s.landlock) addProblem(&s.problem, "this kernel offers no Landlock: files are not confined");
  if (!s.seccomp) addProblem(&s.problem, "this kernel offers no seccomp filter: calls are not confined");
  return s;
}

State enter(const Rules& rules) {
  State s = probe();
  if (s.off) {
    s.landlock = s.seccomp = false;
    s.problem = "off (KELWEBATM_SANDBOX=off)";
    return s;
  }
  // The kernel demands this of an unprivileged process before it accepts a Landlock domain or a
  // seccomp filter, so on failure neither is tried.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    s.landlock = s.seccomp = false;
    s.problem = std::string("no_new_privs not set: ") + std::strerror(errno);
    return s;
  }
  if (s.landlock) {
    Rules withInterpreter = rules;
    // Rules that let nothing be executed get no right to the interpreter either.
    if (!rules.execute.empty())
      if (const std::string ld = programInterpreter(); !ld.empty()) withInterpreter.execute.push_back(ld);
    std::string problem;
    s.landlock = landlock::restrict(withInterpreter, s.landlockAbi, &problem);
    if (!s.landlock) addProblem(&s.problem, problem);
  }
  // Tried even when Landlock failed: neither part depends on the other.
  if (s.seccomp) {
    std::string problem;
    s.seccomp = seccomp::load(rules.runPrograms, rules.memoryFiles, &problem);
    if (!s.seccomp) addProblem(&s.problem, problem);
  }
  return s;
}

std::string describe(const State& s) {
  std::string landlock = "no Landlock";
  if (s.kernelAbi > 0) {
    landlock = "Landlock ABI " + std::to_string(s.landlockAbi);
    if (s.kernelAbi != s.landlockAbi) landlock += " (the kernel's " + std::to_string(s.kernelAbi) + ")";
    if (s.abiCap) landlock += " capped by KELWEBATM_SANDBOX_TEST_ABI";
  }
  std::string line = landlock + ", " + (s.seccomp ? "seccomp" : "no seccomp");
  if (s.off) return line + ": off (KELWEBATM_SANDBOX=off)";
  return line + (s.landlock && s.seccomp ? ": in force" : ": " + s.problem);
}

std::string confined(const State& s, const Rules& rules) {
  if (s.off) return "nothing";
  std::string line;
  const auto add = [&line](bool on, const char* what) {
    if (on) line += (line.empty() ? "" : ", ") + std::string(what);
  };
  // When Landlock is not in force the ABI passed is 0, whatever landlockAbi says.
  const landlock::Confined c = landlock::confinedAt(s.landlock ? s.landlockAbi : 0, rules);
  add(c.files, "files");
  add(c.pathUnix, "unix sockets by path");
  add(c.abstractUnix, "abstract unix sockets");
  add(c.tcp, "TCP");
  add(c.udp, "UDP");
  add(c.signals, "signals");
  add(s.seccomp, "network sockets, namespaces, keyring, tracing, terminal input and executing memory (seccomp)");
  add(s.seccomp && !rules.runPrograms, "every program start");
  return line.empty() ? "nothing" : line;
}

void report(const State& s) {
  if (s.landlock && s.seccomp) return;
  logs::warning("sandbox: " + s.problem);
}

}  // namespace sandbox
