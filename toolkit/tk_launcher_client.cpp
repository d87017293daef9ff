#include "tk_launcher_client.h"

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tk::launcher {
namespace {

int launcherFd() {
  const char* v = std::getenv(kFdVariable);
  if (!v || !*v) return -1;
  char* end = nullptr;
  const long fd = std::strtol(v, &end, 10);
  return *end == '\0' && fd > 2 && fd < 1 << 20 ? static_cast<int>(fd) : -1;
}

}  // namespace

bool present() { return launcherFd() >= 0; }

bool askRenderer(int* socket, pid_t* pid) {
  static std::mutex oneAtATime;
  const std::lock_guard lock(oneAtATime);
  const int fd = launcherFd();
  if (fd < 0 || ::send(fd, &kAskRenderer, 1, MSG_NOSIGNAL) != 1) return false;
  pid_t child = -1;
  iovec data{&child, sizeof child};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  m.msg_iov = &data;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  if (::recvmsg(fd, &m, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(sizeof child)) return false;
  const cmsghdr* c = CMSG_FIRSTHDR(&m);
  if (!c || c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof(int)))
    return false;
  std::memcpy(socket, CMSG_DATA(c), sizeof(int));
  *pid = child;
  return true;
}

}  // namespace tk::launcher
