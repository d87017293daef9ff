#include "seccomp_filter.h"

#include <linux/memfd.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace sandbox::seccomp {
namespace {

// LeakSanitizer stops the threads with ptrace to look for leaks at exit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakCheckNeedsPtrace = true;
#else
constexpr bool kLeakCheckNeedsPtrace = false;
#endif

// Older system headers lack these.
#ifndef MFD_NOEXEC_SEAL
#define MFD_NOEXEC_SEAL 0x0008U
#endif
#ifndef CLONE_NEWTIME
#define CLONE_NEWTIME 0x00000080
#endif
#ifndef TIOCLINUX
#define TIOCLINUX 0x541C
#endif

constexpr scmp_datum_t kNamespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWUTS, CLONE_NEWIPC,   CLONE_NEWUSER,
                                            CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP};

// One refusal: a call, with at most one condition on its arguments (none:
// every use), and the error it gets.
struct Refusal {
  const char* call;
  int error = EPERM;
  std::vector<scmp_arg_cmp> when = {};
};

// What no card program ever needs. Refused outright: tracing and reading
// other processes; mounts and namespaces; io_uring, whose requests open
// sockets past this filter; the kernel's keyring; userfaultfd and perf
// events (kernel attack surface); executing a file descriptor (an anonymous
// memory file holds any program Landlock never saw). clone3 gets ENOSYS, so
// the C library falls back to clone, whose flags this filter can see.
std::vector<Refusal> refusals(bool runPrograms, bool memoryFiles) {
  std::vector<Refusal> r;
  for (const char* call : {"ptrace", "process_vm_readv", "process_vm_writev", "mount", "umount2", "pivot_root",
                           "move_mount", "open_tree", "fsopen", "fsconfig", "fsmount", "fspick", "mount_setattr",
                           "unshare", "setns", "io_uring_setup", "io_uring_enter", "io_uring_register", "add_key",
                           "request_key", "keyctl", "userfaultfd", "perf_event_open", "execveat"}) {
    if (kLeakCheckNeedsPtrace && std::strcmp(call, "ptrace") == 0) continue;
    r.push_back({call});
  }
  if (!runPrograms) r.push_back({"execve"});
  r.push_back({"clone3", ENOSYS});
  // Sockets of the machine's own kind only: no network.
  r.push_back({"socket", EPERM, {SCMP_A0(SCMP_CMP_NE, AF_UNIX)}});
  r.push_back({"socketpair", EPERM, {SCMP_A0(SCMP_CMP_NE, AF_UNIX)}});
  // A memory file only when it can never be executed, but for the drawing
  // (whose programs may execute none: Landlock and execveat refuse it).
  if (!memoryFiles)
    r.push_back({"memfd_create", EPERM, {SCMP_A1_32(SCMP_CMP_MASKED_EQ, MFD_NOEXEC_SEAL, 0)}});
  // Threads and children, never in a namespace of their own.
  for (const scmp_datum_t flag : kNamespaceFlags) r.push_back({"clone", EPERM, {SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)}});
  // Typing into the terminal the program was started from.
  for (const scmp_datum_t request : {TIOCSTI, TIOCLINUX})
    r.push_back({"ioctl", EPERM, {SCMP_A1_32(SCMP_CMP_EQ, request)}});
  // Asking for the persona is allowed; changing it is not.
  r.push_back({"personality", EPERM, {SCMP_A0(SCMP_CMP_NE, 0xffffffffU)}});
  return r;
}

}  // namespace

bool available() {
  const unsigned action = SECCOMP_RET_ERRNO;
  return ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

bool load(bool runPrograms, bool memoryFiles, std::string* problem) {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
  if (!ctx) {
    *problem = "seccomp: no filter";
    return false;
  }
  int rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1);
  // Calls of another architecture's numbering (int 0x80) are refused, not killed.
  if (rc == 0) rc = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM));
  for (const Refusal& refusal : refusals(runPrograms, memoryFiles)) {
    if (rc != 0) break;
    const int call = seccomp_syscall_resolve_name(refusal.call);
    if (call == __NR_SCMP_ERROR) continue;  // not on this architecture
    rc = seccomp_rule_add_array(ctx, SCMP_ACT_ERRNO(static_cast<uint32_t>(refusal.error)), call,
                                static_cast<unsigned>(refusal.when.size()), refusal.when.data());
  }
  if (rc == 0) rc = seccomp_load(ctx);
  seccomp_release(ctx);
  if (rc != 0) {
    *problem = std::string("seccomp: filter not loaded: ") + std::strerror(-rc);
    return false;
  }
  return true;
}

}  // namespace sandbox::seccomp
