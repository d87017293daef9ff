// A host that started the renderer's launcher and then entered its own
// sandbox: it may start no program, yet its windows are drawn, by a renderer
// that is the launcher's child, not its own. The host runs in a child process
// that reports each unexpected outcome on a pipe.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "child_complaints.h"
#include "program_rules.h"
#include "sandbox.h"
#include "tk_launcher.h"
#include "tk_renderer_backend.h"
#include "toolkit.h"

namespace {

pid_t parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  return close == std::string::npos ? -1 : std::atoi(text.c_str() + close + 4);
}

std::string asAHost() {
  std::string complaints;
  if (!tk::launcher::start(RENDERER_PATH)) return "the launcher did not start\n";
  const sandbox::State s = sandbox::enter(sandbox::hostRules({}, "", ""));
  if (!s.seccomp) complaints += "not in force: " + sandbox::describe(s) + "\n";
  errno = 0;
  if (::execl("/bin/true", "true", nullptr) == 0 || errno != EPERM)
    complaints += std::string("exec: got ") + strerrorname_np(errno) + ", wanted EPERM\n";
  auto backend = tk::makeRendererBackend();
  tk::useBackend(backend);
  {
    tk::Window window("transferdlg", {100, 100, 300, 250});
    window.setTitle("launched");
    bool answered = false;
    auto done = tk::scheduledTimer(0.02, [&](tk::Timer& t) {
      answered = backend->sync(5);
      t.invalidate();
      tk::stopModal();
    });
    if (tk::runModalForWindow(window) != tk::ModalResponse::Stopped || !answered)
      complaints += "the window was not drawn\n";
    const auto pid = backend->rendererPid();
    if (!pid) complaints += "no renderer\n";
    else if (parentOf(*pid) == ::getpid()) complaints += "the renderer is the host's own child\n";
  }
  tk::useBackend(nullptr);
  return complaints;
}

TEST(Launcher, AHostThatMayStartNoProgramStillGetsItsWindowsDrawn) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  if (!sandbox::probe().seccomp) GTEST_SKIP() << "no seccomp on this kernel";
  EXPECT_EQ(complaintsOfChild(asAHost), "");
}

}  // namespace
