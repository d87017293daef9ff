// The bridge host with a hostile module in place of ours, spoken to over its
// pipes as the browser does (a 32-bit length, then JSON), on the real pcscd
// and the virtual card: in the sandbox every attempt fails, the page gets
// the module's error and the host serves the page's next calls with the
// real module; without the sandbox the same attempts succeed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostile_support.h"
#include "testsupport.h"

extern char** environ;

namespace {

using nlohmann::json;
using vcard::testsupport::kReader0;

class BridgeHost {
 public:
  BridgeHost(const HostileScene& scene, bool sandboxed) {
    int toHost[2], fromHost[2];
    if (::pipe2(toHost, O_CLOEXEC) != 0 || ::pipe2(fromHost, O_CLOEXEC) != 0) return;
    std::vector<std::string> env = scene.variables(sandboxed);
    env.push_back(std::string("KELWEBATM_MODULE=") + HOSTILE_MODULE);
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "KELWEBATM_SANDBOX=", 18) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = HostileScene::asUser();
    args.insert(args.end(), {BRIDGE_HOST_PATH, "chrome-extension://test/"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The scene's terminal as descriptor 3 and the host's controlling
    // terminal: opened in a session of its own.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toHost[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromHost[1], 1);
    posix_spawn_file_actions_addopen(&actions, 3, scene.terminalPath().c_str(), O_RDWR, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toHost[0]);
    ::close(fromHost[1]);
    in_ = toHost[1];
    out_ = fromHost[0];
  }
  ~BridgeHost() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  json ask(const json& request) {
    const std::string body = request.dump();
    const uint32_t n = static_cast<uint32_t>(body.size());
    if (!writeAll(&n, sizeof n) || !writeAll(body.data(), body.size())) return nullptr;
    uint32_t length = 0;
    if (!readAll(&length, sizeof length)) return nullptr;
    std::string reply(length, '\0');
    if (!readAll(reply.data(), length)) return nullptr;
    return json::parse(reply, nullptr, false);
  }
  // Closes the page's pipe; the host's exit status.
  int end() {
    ::close(in_);
    in_ = -1;
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  bool writeAll(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t w = ::write(in_, p, n);
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool readAll(void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
      const ssize_t r = ::read(out_, p, n);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

TEST(HostileModule, BridgeHostRefusesEachAttemptAndThePageGoesOn) {
  if (!vcard::testsupport::readerListed(kReader0)) GTEST_SKIP() << "no reader: run under with-pcscd.sh";
  if (!HostileScene::landlockHere()) GTEST_SKIP() << "this kernel offers no Landlock";
  signal(SIGPIPE, SIG_IGN);
  HostileScene::asUser(hostNeeds(BRIDGE_HOST_PATH, HOSTILE_MODULE));
  vcard::testsupport::TestCard card("default");
  ASSERT_TRUE(card.insert());
  Harm harm[2];
  Offered offered;
  for (const bool sandboxed : {true, false}) {
    SCOPED_TRACE(sandboxed ? "in the sandbox" : "without the sandbox");
    HostileScene scene;
    ASSERT_TRUE(scene.ok());
    scene.holdKey();
    scene.startBus();
    offered = {scene.displayHere(), scene.busHere(), scene.keyringTestable(), false};
    BridgeHost host(scene, sandboxed);
    const json ready = host.ask({{"open", {{"origin", "https://webatm.bank.example"}}}});
    ASSERT_TRUE(ready.contains("ready")) << ready.dump();
    const json answer = host.ask({{"id", 1}, {"call", "GetComVersion"}});
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(answer["error"].value("name", ""), "refused");
    const std::string message = answer["error"].value("message", "");
    harm[sandboxed ? 0 : 1] = harmOf(message, scene);
    // The real module's session, as before.
    for (const char* method : {"ConnectDriver", "ListReadersName"})
      EXPECT_EQ(host.ask({{"id", method}, {"call", method}}), json({{"id", method}, {"value", 0}}));
    EXPECT_EQ(host.ask({{"id", 2}, {"set", "ReaderName"}, {"value", kReader0}}), json({{"id", 2}, {"value", nullptr}}));
    for (const char* method : {"ConnectCard", "ReadBasicData"})
      EXPECT_EQ(host.ask({{"id", method}, {"call", method}}), json({{"id", method}, {"value", 0}}));
    const json cardNo = host.ask({{"id", 3}, {"get", "CardNo"}});
    ASSERT_TRUE(cardNo.contains("value") && cardNo["value"].is_string()) << cardNo.dump();
    EXPECT_EQ(cardNo["value"].get<std::string>().size(), 32u);
    EXPECT_EQ(host.ask({{"id", 4}, {"call", "DisconnectCard"}}), json({{"id", 4}, {"value", 0}}));
    EXPECT_EQ(host.end(), 0);
  }
  expectHeld(harm[0], harm[1], offered);
}

}  // namespace
