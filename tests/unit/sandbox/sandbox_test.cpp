// The sandbox entered in a child process: what its rules list is reachable,
// the rest refused with EACCES (Landlock) or EPERM (seccomp), and nothing is
// killed. The child writes each unexpected outcome to a pipe.
#include <gtest/gtest.h>
#include <sched.h>
#include <linux/keyctl.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "child_complaints.h"
#include "landlock_rules.h"
#include "sandbox.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer, which comes with AddressSanitizer, attaches to the process with ptrace. In such a
// build the test below leaves out its ptrace case.
constexpr bool kPtraceLeftForTheLeakCheck = true;
#else
constexpr bool kPtraceLeftForTheLeakCheck = false;
#endif

// -1 and errno, or the call's own result.
int openFile(const fs::path& p, int flags) {
  const int fd = ::open(p.c_str(), flags | O_CLOEXEC, 0600);
  // Closing happens only after success, so after a failure errno is still the one open set, and
  // inSandbox compares exactly that.
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? 0 : -1;
}
int makeSocket(int domain) {
  const int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? 0 : -1;
}

// A raw clone with these flags; the child, if any, ends at once.
int cloneWith(unsigned long flags) {
  // SIGCHLD as the exit signal lets a plain waitpid collect the child. Without CLONE_VM a null
  // stack is fine: the child goes on with its own copy of the caller's.
  const long pid = ::syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
  // _exit skips the exit handlers and stream flushing that this copy of the test process would
  // otherwise run a second time.
  if (pid == 0) _exit(0);
  if (pid < 0) return -1;
  ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
  return 0;
}
int keyring(long call) {
  const long rc = call == SYS_keyctl ? ::syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_SESSION_KEYRING, 0)
                  : call == SYS_add_key ? ::syscall(SYS_add_key, "user", "probe", "x", 1, KEY_SPEC_PROCESS_KEYRING)
                                        : ::syscall(SYS_request_key, "user", "probe", nullptr, 0);
  // A successful call may return a positive key number, whereas a Case counts only 0 as success.
  return rc >= 0 ? 0 : -1;
}
int memfd(unsigned flags) {
  const int fd = static_cast<int>(::syscall(SYS_memfd_create, "probe", flags));
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? 0 : -1;
}
// An ioctl on a pipe: ENOTTY unless the filter refuses it first.
int ioctlOnPipe(unsigned long request) {
  int p[2];
  if (::pipe(p) != 0) return -1;
  char c = 'x';
  const int rc = ::ioctl(p[0], request, &c);
  // close may overwrite errno, so the ioctl's value is kept across both calls.
  const int error = errno;
  ::close(p[0]);
  ::close(p[1]);
  errno = error;
  return rc;
}

// A unix listener, by path or abstract (a leading '@'); -1 when none.
int unixListener(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  // The address starts zeroed and at most its size less one is copied, so a path always keeps a
  // terminating zero.
  std::memcpy(at.sun_path, name.c_str(), std::min(name.size(), sizeof at.sun_path - 1));
  // A leading zero byte is what marks a name in Linux's abstract namespace; '@' is only the
  // readable way to write it.
  if (name[0] == '@') at.sun_path[0] = '\0';
  // In the abstract namespace the length is part of the name, and trailing zeros would count. It
  // therefore covers just the characters given, and unixReaches must compute it the same way to
  // find the listener.
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  return ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) == 0 && ::listen(fd, 64) == 0 ? fd : -1;  // one connection an ABI, never accepted
}
bool unixReaches(const std::string& name) {
  // The listeners never accept, so a connection succeeds by entering the backlog. Non-blocking
  // makes a full backlog a failure instead of a wait without end.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  std::memcpy(at.sun_path, name.c_str(), std::min(name.size(), sizeof at.sun_path - 1));
  if (name[0] == '@') at.sun_path[0] = '\0';
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&at), size) == 0;
  ::close(fd);
  return ok;
}

// One call tried inside the sandbox. It returns 0 for success and otherwise leaves the reason in
// errno, where the expected error is looked for.
struct Case {
  const char* what;
  std::function<int()> call;
  int error;  // 0: allowed
  // Set for cases that Landlock decides; they are skipped where it is not in force, while the
  // seccomp cases still run.
  bool needsLandlock;
};

// Runs the cases in a child that entered the sandbox; the child's complaints.
std::string inSandbox(const sandbox::Rules& rules, const std::vector<Case>& cases, bool landlock) {
  // Neither Landlock nor a seccomp filter can be taken off again, so only a child enters and the
  // test process stays free for further runs. An empty result means every case that ran went as
  // expected.
  return complaintsOfChild([&] {
    std::string complaints;
    const sandbox::State s = sandbox::enter(rules);
    // What took effect must match what the caller found on offer, so a Landlock that silently
    // failed to apply is itself a complaint and not just a reason to skip cases.
    if (s.landlock != landlock || !s.seccomp) complaints += "not in force: " + sandbox::describe(s) + "\n";
    if (::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1) complaints += "no_new_privs is not set\n";
    for (const Case& c : cases) {
      if (c.needsLandlock && !landlock) continue;
      errno = 0;
      const int rc = c.call();
      // errno means something only after a failure; a successful call may leave any value in it.
      const int got = rc == 0 ? 0 : errno;
      if (got != c.error)
        complaints += std::string(c.what) + ": got " + (got ? strerrorname_np(got) : "success") + ", wanted " +
                      (c.error ? strerrorname_np(c.error) : "success") + "\n";
    }
    return complaints;
  });
}

TEST(Sandbox, OnlyWhatTheRulesListAndNoneOfTheRefusedCalls) {
  const sandbox::State here = sandbox::probe();
  if (!here.seccomp) GTEST_SKIP() << "no seccomp on this kernel";
  const TempFolder folder("sandbox-unit");
  ASSERT_TRUE(folder.ok());
  const fs::path readable = folder.path() / "readable", writable = folder.path() / "writable",
                 elsewhere = folder.path() / "elsewhere";
  // The parent creates the files beforehand, so a refused read in the child comes from the rules
  // and not from a file that does not exist.
  for (const auto& d : {readable, writable, elsewhere}) {
    fs::create_directories(d);
    std::ofstream(d / "file") << "x";
  }
  sandbox::Rules rules;
  // The second path does not exist. Such an entry must not keep the sandbox from being entered
  // with the remaining rules.
  rules.read = {readable.string(), folder.path().string() + "/not-there"};
  rules.write = {writable.string()};
  // File cases expect EACCES, Landlock's answer, and most refused calls EPERM. clone3 must give
  // ENOSYS instead, because callers such as the C library take that as a kernel without it and
  // fall back to clone, whose flags a filter can see; clone3 keeps its flags in memory behind a
  // pointer. A successful execl would replace the child, so it returns only when it fails.
  const std::vector<Case> cases = {
      {"read a listed folder's file", [&] { return openFile(readable / "file", O_RDONLY); }, 0, true},
      {"write in a folder listed for reading", [&] { return openFile(readable / "file", O_WRONLY); }, EACCES, true},
      {"create in a folder listed for writing", [&] { return openFile(writable / "new", O_WRONLY | O_CREAT); }, 0,
       true},
      {"read elsewhere", [&] { return openFile(elsewhere / "file", O_RDONLY); }, EACCES, true},
      {"create elsewhere", [&] { return openFile(elsewhere / "new", O_WRONLY | O_CREAT); }, EACCES, true},
      {"execute a program", [] { return ::execl("/bin/true", "true", nullptr); }, EACCES, true},
      {"an IPv4 socket", [] { return makeSocket(AF_INET); }, EPERM, false},
      {"an IPv6 socket", [] { return makeSocket(AF_INET6); }, EPERM, false},
      {"a netlink socket", [] { return makeSocket(AF_NETLINK); }, EPERM, false},
      {"a local socket", [] { return makeSocket(AF_UNIX); }, 0, false},
      {"a local socket pair",
       [] {
         int sv[2];
         if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
         ::close(sv[0]);
         ::close(sv[1]);
         return 0;
       },
       0, false},
      {"a thread or child", [] { return cloneWith(0); }, 0, false},
      {"a child in a new user namespace", [] { return cloneWith(CLONE_NEWUSER); }, EPERM, false},
      {"a child in a new network namespace", [] { return cloneWith(CLONE_NEWNET); }, EPERM, false},
      {"clone3, for the fall back to clone", [] { return static_cast<int>(::syscall(SYS_clone3, nullptr, 0)); },
       ENOSYS, false},
      {"keyctl", [] { return keyring(SYS_keyctl); }, EPERM, false},
      {"add_key", [] { return keyring(SYS_add_key); }, EPERM, false},
      {"request_key", [] { return keyring(SYS_request_key); }, EPERM, false},
      {"an executable memory file", [] { return memfd(MFD_CLOEXEC); }, EPERM, false},
      {"a memory file sealed against executing (EINVAL: a kernel without the seal)",
       [] { return memfd(MFD_CLOEXEC | 0x0008U) == 0 || errno == EINVAL ? 0 : -1; }, 0, false},
      {"executing a file descriptor",
       [] { return static_cast<int>(::syscall(SYS_execveat, -1, "", nullptr, nullptr, AT_EMPTY_PATH)); }, EPERM,
       false},
      {"typing into the terminal (TIOCSTI)", [] { return ioctlOnPipe(TIOCSTI); }, EPERM, false},
      {"typing into the console (TIOCLINUX)", [] { return ioctlOnPipe(TIOCLINUX); }, EPERM, false},
      {"TIOCSTI with high bits the kernel drops", [] { return ioctlOnPipe(TIOCSTI | 1UL << 32); }, EPERM, false},
      {"another ioctl still reaches the file", [] { return ioctlOnPipe(TIOCGWINSZ); }, ENOTTY, false},
      {"userfaultfd", [] { return static_cast<int>(::syscall(SYS_userfaultfd, 0)); }, EPERM, false},
      {"perf_event_open",
       [] {
         perf_event_attr attr{};
         // The kernel reads the structure's size to learn which layout the caller uses, so it is
         // filled in even for an otherwise empty request.
         attr.size = sizeof attr;
         return static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
       },
       EPERM, false},
      {"asking for the persona", [] { return ::personality(0xffffffffU) >= 0 ? 0 : -1; }, 0, false},
      {"changing the persona", [] { return ::personality(ADDR_NO_RANDOMIZE) >= 0 ? 0 : -1; }, EPERM, false},
      {"a mount", [] { return ::mount("none", "/mnt", "tmpfs", 0, nullptr); }, EPERM, false},
      {"a new user namespace", [] { return ::unshare(CLONE_NEWUSER); }, EPERM, false},
      {"io_uring", [] { return static_cast<int>(::syscall(SYS_io_uring_setup, 1, nullptr)); }, EPERM, false},
  };
  EXPECT_EQ(inSandbox(rules, cases, here.landlock), "");
  if (!kPtraceLeftForTheLeakCheck) {
    const std::vector<Case> ptrace = {
        {"ptrace", [] { return static_cast<int>(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr)); }, EPERM, false}};
    // A child of its own, with empty rules, since this case needs no files.
    EXPECT_EQ(inSandbox({}, ptrace, here.landlock), "");
  }
}

// Each ABI's ruleset layout as a kernel of that ABI takes it (a newer kernel
// takes the older layouts too): the files confined at every ABI, TCP from 4 on.
TEST(Sandbox, EveryKnownLandlockAbiConfines) {
  const int kernel = sandbox::landlock::kernelAbi();
  if (kernel == 0) GTEST_SKIP() << "this kernel offers no Landlock";
  const TempFolder folder("sandbox-abi");
  ASSERT_TRUE(folder.ok());
  const fs::path readable = folder.path() / "readable";
  fs::create_directories(readable);
  std::ofstream(readable / "file") << "x";
  std::ofstream(folder.path() / "elsewhere") << "x";
  // All listeners are opened by the unconfined parent. That matters for the abstract socket:
  // Landlock's scope refuses connections to sockets made outside the confined domain, so one
  // opened by the child itself would prove nothing.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  // The port was left at 0 for the kernel to choose. This writes the chosen one back into the
  // address that the child connects to.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
  // The abstract name is built from the temporary folder's path, which keeps it apart from other
  // names in that namespace, where no file stands for it.
  const std::string granted = (folder.path() / "granted.sock").string(), other = (folder.path() / "other.sock").string(),
                    abstract = "@" + folder.path().string();
  const int listeners[] = {unixListener(granted), unixListener(other), unixListener(abstract)};
  for (const int l : listeners) ASSERT_GE(l, 0);
  for (int abi = 1; abi <= std::min(kernel, sandbox::landlock::kHighestKnownAbi); ++abi) {
    SCOPED_TRACE("ABI " + std::to_string(abi));
    sandbox::Rules rules;
    rules.read = {readable.string()};
    rules.connect = {granted};
    rules.abstractUnix = false;
    // The prediction for this ABI is checked twice: against fixed ABI numbers here, and against
    // what the child can really reach below.
    const sandbox::landlock::Confined confined = sandbox::landlock::confinedAt(abi, rules);
    EXPECT_EQ(confined.abstractUnix, abi >= 6);
    EXPECT_EQ(confined.signals, abi >= 6);
    EXPECT_EQ(confined.tcp, abi >= 4);
    // Above ABI 6 no fixed answer is expected at this point; the child's attempt on the other
    // socket decides whether the prediction holds.
    if (abi <= 6) {
      EXPECT_FALSE(confined.pathUnix);
    }
    // A fresh child for each ABI, because Landlock rulesets add up and cannot be removed: a second
    // one in the same process would be tested on top of the first.
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::string problem;
      // The kernel accepts a ruleset from an unprivileged process only once no_new_privs is set,
      // so the order matters.
      if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !sandbox::landlock::restrict(rules, abi, &problem)) _exit(10);
      if (openFile(readable / "file", O_RDONLY) != 0) _exit(11);
      // Failing is not enough: another error, such as a missing file, would not show that Landlock
      // refused.
      if (openFile(folder.path() / "elsewhere", O_RDONLY) == 0 || errno != EACCES) _exit(12);
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
      // Connecting must work at ABI 1 to 3 and fail from 4 on. At ABI 3 a refusal ends in 13, at
      // ABI 4 a success does.
      if (connected != (abi < 4)) _exit(13);
      if (!unixReaches(granted)) _exit(14);
      // Reaching the socket and being confined from it must be opposites, so equal values are the
      // failure: reached although confined, or refused although not.
      if (unixReaches(other) == confined.pathUnix) _exit(15);
      if (unixReaches(abstract) == confined.abstractUnix) _exit(16);
      // Leaving by _exit also skips the destructor of the folder, which the parent still needs for
      // the next ABI.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // 10: not entered; 11: a listed file refused; 12: another file read; 13: TCP not as the ABI says;
    // 14: the granted unix socket refused; 15, 16: a socket by path, an abstract one, not as the ABI says.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << WEXITSTATUS(status);
  }
  ::close(listener);
  for (const int l : listeners) ::close(l);
  // This kernel's newest: a socket by path refused unless granted, where it offers the right.
  if (kernel >= sandbox::landlock::kHighestKnownAbi) {
    EXPECT_TRUE(sandbox::landlock::confinedAt(kernel, {}).pathUnix);
  }
}

}  // namespace
