#include "seccomp_filter.h"

#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sandbox::seccomp {
namespace {

// LeakSanitizer stops the threads with ptrace to look for leaks at exit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakCheckNeedsPtrace = true;
#else
constexpr bool kLeakCheckNeedsPtrace = false;
#endif

// Refused outright: tracing other processes, mounts and the namespaces that
// would allow them, and io_uring, whose requests open sockets past this filter.
constexpr const char* kRefused[] = {
    "ptrace",        "process_vm_readv", "process_vm_writev", "mount",         "umount2",     "pivot_root",
    "move_mount",    "open_tree",        "fsopen",            "fsconfig",      "fsmount",     "fspick",
    "mount_setattr", "unshare",          "setns",             "io_uring_setup", "io_uring_enter",
    "io_uring_register",
};

}  // namespace

bool available() {
  const unsigned action = SECCOMP_RET_ERRNO;
  return ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

bool load(std::string* problem) {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
  if (!ctx) {
    *problem = "seccomp: no filter";
    return false;
  }
  const uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  int rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1);
  // Calls of another architecture's numbering (int 0x80) are refused, not killed.
  if (rc == 0) rc = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, refuse);
  // Sockets of the machine's own kind only: no network.
  for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair)})
    if (rc == 0) rc = seccomp_rule_add(ctx, refuse, call, 1, SCMP_A0(SCMP_CMP_NE, AF_UNIX));
  for (const char* name : kRefused) {
    if (rc != 0) break;
    if (kLeakCheckNeedsPtrace && std::strcmp(name, "ptrace") == 0) continue;
    const int call = seccomp_syscall_resolve_name(name);
    if (call != __NR_SCMP_ERROR) rc = seccomp_rule_add(ctx, refuse, call, 0);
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
