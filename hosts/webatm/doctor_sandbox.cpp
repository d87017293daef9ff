/*
 * Probes the sandbox and words its state as two report lines, the first "ok" only when Landlock
 * and seccomp are both in force.
 */
#include "doctor_sandbox.h"

#include "program_rules.h"
#include "sandbox.h"

std::string webatm::doctorSandbox() {
  const sandbox::State s = sandbox::probe();
  const bool inForce = !s.off && s.landlock && s.seccomp;
  return std::string(inForce ? "ok      " : "note    ") + "sandbox: " + sandbox::describe(s) +
         "\nrule    the card programs' sandbox confines " + sandbox::confined(s, sandbox::hostRules({}, "", "")) +
         "; the renderer's launcher starts their windows";
}
