// The renderer with a hostile message on its socket: a button's image is a
// file path, so a subverted module (or whatever reaches the socket) can name
// any file. In its sandbox the renderer cannot open one in the customer's
// home, and goes on answering; without the sandbox it opens it, which shows
// the test can see the attempt (inotify reports every open of the file).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostile_support.h"
#include "tk_protocol.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class Renderer {
 public:
  Renderer(const HostileScene& scene, bool sandboxed) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    std::vector<std::string> env{"HOME=" + scene.home().string(),
                                 std::string("KELWEBATM_SANDBOX=") + (sandboxed ? "on" : "off")};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "KELWEBATM_SANDBOX=", 18) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(RENDERER_PATH), const_cast<char*>("--fd"), const_cast<char*>("3"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 3);
    if (posix_spawn(&pid_, RENDERER_PATH, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(sv[1]);
    fd_ = sv[0];
  }
  ~Renderer() {
    if (fd_ >= 0) ::close(fd_);  // the renderer ends with its socket
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void send(const std::vector<std::string>& fields) {
    const std::string line = tk::protocol::encode(fields);
    ASSERT_EQ(::write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // The next message whose verb is `verb`, within a few seconds; empty when none.
  std::vector<std::string> await(const std::string& verb) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      for (const auto& line : tk::protocol::takeLines(buffer_))
        if (auto m = tk::protocol::decode(line); !m.empty() && m[0] == verb) return m;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return {};
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
};

TEST(HostileMessage, TheRendererCannotOpenAFileInTheHomeAndGoesOn) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  if (!HostileScene::landlockHere()) GTEST_SKIP() << "this kernel offers no Landlock";
  signal(SIGPIPE, SIG_IGN);
  for (const bool sandboxed : {true, false}) {
    SCOPED_TRACE(sandboxed ? "in the sandbox" : "without the sandbox");
    HostileScene scene;
    ASSERT_TRUE(scene.ok());
    const fs::path secret = scene.home() / "secret.jpg";
    fs::copy_file(fs::path(RESOURCES_PATH) / "1_c.jpg", secret);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, secret.c_str(), IN_OPEN), 0);

    Renderer renderer(scene, sandboxed);
    ASSERT_FALSE(renderer.await("hello").empty());
    renderer.send({"window", "1", "100", "100", "200", "120"});
    renderer.send({"add", "1", "0", "button", "10", "10", "90", "90"});
    renderer.send({"set", "1", "0", "1", "", "0", "default", "1", secret.string(), "", "-1", "0"});
    renderer.send({"show", "1"});
    renderer.send({"ping", "7"});
    EXPECT_EQ(renderer.await("pong"), (std::vector<std::string>{"pong", "7"}));
    char events[4096];
    const bool opened = ::read(watch, events, sizeof events) > 0;
    EXPECT_EQ(opened, !sandboxed);
    // Still drawing: the next window's message is answered.
    renderer.send({"destroy", "1"});
    renderer.send({"ping", "8"});
    EXPECT_EQ(renderer.await("pong"), (std::vector<std::string>{"pong", "8"}));
    ::close(watch);
  }
}

}  // namespace
