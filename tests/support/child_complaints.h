// A check that must run in a process of its own (one that enters a sandbox
// for the rest of its life): run() in a forked child, whose text comes back
// through a pipe. A child that does not end by itself is a complaint too.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

inline std::string complaintsOfChild(const std::function<std::string()>& run) {
  int p[2];
  if (::pipe(p) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    const std::string complaints = run();
    if (::write(p[1], complaints.data(), complaints.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(p[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(p[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "the child did not end by itself\n";
  return out;
}
