/*
 * Finds the renderer program and forks a small process that starts it on request. start leaves one
 * end of a socketpair in the host, named in the environment, while the child stays in serve on the
 * other. Each valid request goes through startRenderer, and answer sends the new pid and socket
 * back. The table of running renderers lives in serve alone.
 */
#include "tk_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "program_rules.h"
#include "sandbox.h"
#include "tk_launcher_client.h"

extern char** environ;

namespace tk::launcher {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "kel-webatm-dialogs";
constexpr int kRendererFd = 3;

bool isExecutable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// One renderer on a new socketpair; its pid, or -1.
pid_t startRenderer(const std::string& program, int* hostEnd) {
  // Both ends are close-on-exec, so the renderer keeps only the copy dup2 makes on descriptor 3.
  // On failure hostEnd is left untouched, which serve sees as no socket to send.
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], kRendererFd);  // dup2 clears close-on-exec
  char fdText[] = "3";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--fd"), fdText, nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sv[1]);
  if (rc != 0) {
    ::close(sv[0]);
    return -1;
  }
  *hostEnd = sv[0];
  return pid;
}

void answer(int fd, pid_t pid, int rendererEnd) {
  iovec data{&pid, sizeof pid};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  m.msg_iov = &data;
  m.msg_iovlen = 1;
  // A refusal carries pid -1 and no control data, as there is no descriptor to pass.
  if (rendererEnd >= 0) {
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &rendererEnd, sizeof(int));
  }
  (void)::sendmsg(fd, &m, MSG_NOSIGNAL);
}

[[noreturn]] void serve(int fd, const std::string& program) {
  ::prctl(PR_SET_NAME, "webatm-launcher", 0, 0, 0);
  // Nothing of the host's but its socket and its error output.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ::dup2(null, 0);
  ::dup2(null, 1);
  for (int other = 3; other < 1024; ++other)
    if (other != fd) ::close(other);
  // Its own socket on the renderer's number, so that a new renderer's end is
  // never already there (a dup2 onto itself would leave it close-on-exec).
  if (fd != kRendererFd) {
    ::dup3(fd, kRendererFd, O_CLOEXEC);
    ::close(fd);
    fd = kRendererFd;
  }
  sandbox::report(sandbox::enter(sandbox::launcherRules(program)));
  pid_t live[kMaxRenderers] = {};
  for (char asked = 0;;) {
    const ssize_t n = ::recv(fd, &asked, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The host is gone: so are its windows.
      for (const pid_t pid : live)
        if (pid > 0) ::kill(pid, SIGTERM);
      // _exit, since exit would run the atexit handlers and static destructors copied from the
      // host by the fork.
      _exit(0);
    }
    // Renderers that ended are reaped here, at the next request, and their slots freed. With four
    // still running slot stays null and the answer is -1, as for an unknown byte.
    pid_t* slot = nullptr;
    for (pid_t& pid : live) {
      if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) pid = 0;
      if (pid == 0 && !slot) slot = &pid;
    }
    int rendererEnd = -1;
    const pid_t pid = asked == kAskRenderer && slot ? startRenderer(program, &rendererEnd) : -1;
    if (pid > 0) *slot = pid;
    answer(fd, pid, rendererEnd);
    // The host received its own duplicate; this copy would keep the socket open after the host
    // closes its end.
    if (rendererEnd >= 0) ::close(rendererEnd);
  }
}

}  // namespace

std::string rendererFor(const std::vector<std::string>& modulePaths) {
  // A non-empty variable is final: if it names nothing executable the result is "", with no search
  // of the module paths.
  if (const char* env = std::getenv("KELWEBATM_RENDERER"); env && *env) return isExecutable(env) ? env : "";
  for (const auto& module : modulePaths) {
    std::error_code ec;
    // Links are resolved first, so the search starts where the module really lies: /opt/a/m.so
    // gives /opt/a, then /opt/toolkit/renderer.
    const fs::path dir = fs::weakly_canonical(fs::absolute(module, ec), ec).parent_path();
    for (const fs::path& candidate : {dir / kProgram, dir / ".." / "toolkit" / "renderer" / kProgram})
      if (isExecutable(candidate)) return fs::weakly_canonical(candidate, ec).string();
  }
  return {};
}

bool start(const std::string& rendererProgram) {
  if (rendererProgram.empty()) return false;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(sv[0]);
    ::close(sv[1]);
    return false;
  }
  // The child must not keep sv[0]: while it held a copy, recv would not report the host's closing.
  if (pid == 0) {
    ::close(sv[0]);
    serve(sv[1], rendererProgram);
  }
  ::close(sv[1]);
  return ::setenv(kFdVariable, std::to_string(sv[0]).c_str(), 1) == 0;
}

}  // namespace tk::launcher
