// The hosts in a desktop session as a customer's login gives one (an X
// server with a window manager, the session and accessibility buses, dconf,
// GTK's settings), as an unprivileged user: webatm runs a transfer whose
// window the customer confirms with the real button, and so does the
// bridge host (spoken to as the browser does), and the bank checks what
// each sealed; webatm doctor says what is confined there; and a hostile
// module in the same session, in either host, reaches none of the desktop.
// The point: the sandbox holds there and the windows still draw and answer
// there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bank_side.h"
#include "bridge_pipes.h"
#include "desktop_session.h"
#include "hostile_support.h"
#include "testsupport.h"
#include "x_tools.h"

namespace {

using vcard::testsupport::kReader0;
using vcard::testsupport::TestCard;

const char* const kHead = "KEL";
const char* const kWindowTitle = "轉出資料確認";

// A host run as the session's user, one line in, one line out.
class LineHost {
 public:
  LineHost(const std::vector<std::string>& program, const std::vector<std::string>& environment) {
    std::vector<std::string> args = HostileScene::asUser();
    args.insert(args.end(), program.begin(), program.end());
    std::vector<std::string> env = environmentWith(environment);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~LineHost() { finish(); }
  LineHost(const LineHost&) = delete;
  LineHost& operator=(const LineHost&) = delete;

  // The host's answer to one line; "(no answer)" when it gives none within
  // a minute and a half (a window that never comes, a hang).
  std::string ask(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "(not written)";
    std::string answer;
    for (char c = 0;;) {
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 90000) <= 0 || ::read(from_, &c, 1) != 1) return "(no answer)";
      if (c == '\n') return answer;
      answer += c;
    }
  }
  int finish() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) last_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    if (from_ >= 0) ::close(from_);
    from_ = -1;
    return last_;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int last_ = -1;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

class InADesktopSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vcard::testsupport::readerListed(kReader0)) GTEST_SKIP() << "no reader: run under with-pcscd.sh";
    if (!run("command -v Xvfb && command -v dbus-daemon")) GTEST_SKIP() << "no Xvfb or dbus-daemon";
    HostileScene::asUser(hostNeeds(WEBATM_PATH, HOSTILE_MODULE));
    session_ = std::make_unique<DesktopSession>();
    ASSERT_TRUE(session_->ok()) << session_->problem();
    if (!session_->windowManager()) std::printf("window manager: none installed (openbox), windows unmanaged\n");
  }
  void TearDown() override { session_.reset(); }

  std::unique_ptr<DesktopSession> session_;
};

// One road to the module: a call ("mth"), a read ("get") or a write
// ("set") with its arguments, and the answer as webatm prints it.
using Ask = std::function<std::string(const std::string& kind, const std::string& name,
                                      const std::vector<std::string>& args)>;

// Whether a renderer is a client of the bus at this address (the bus's own
// word for each client's process).
bool rendererOnTheBus(const std::string& address) {
  const std::string bus = "dbus-send --bus=" + shellQuoted(address) +
                          " --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.";
  std::string pids;
  DesktopSession::runAsUser("for n in $(" + bus + "ListNames); do case $n in :*) " + bus +
                                "GetConnectionUnixProcessID string:$n;; esac; done",
                            &pids);
  std::istringstream words(pids);
  for (std::string word; words >> word;) {
    if (word == "uint32" && words >> word) {
      std::error_code ec;
      const auto exe = std::filesystem::read_symlink("/proc/" + word + "/exe", ec);
      if (!ec && exe.filename() == "kel-webatm-dialogs") return true;
    }
  }
  return false;
}

// The plug-in path's transfer on an ordinary reader, as a bank page runs
// it: the customer sees the window drawn, pulls the card and puts it back,
// and clicks the confirm button; the bank checks what was sealed.
void transferConfirmedInTheWindow(const Ask& ask, TestCard& card, const std::string& a11y) {
  const int indexes[16] = {3, 998, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
  const bank_side::Session s = bank_side::makeSession(indexes, kHead, "DESKTOP-CHECK");
  const std::string account = "0050123456789012";
  const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> before = {
      {"mth", "ConnectDriver", {}},     {"mth", "ListReadersName", {}},   {"set", "ReaderName", {kReader0}},
      {"mth", "ConnectCard", {}},       {"mth", "ReadBasicData", {}},     {"set", "nono", {s.nono}},
      {"set", "SessionKey", {s.encryptedKey}}, {"mth", "SetReaderType", {"1"}}, {"set", "PCode", {"2500"}},
      {"set", "Amount", {"1500"}},      {"set", "FdId", {"12345678"}},    {"set", "FdChkCode", {"87654321"}},
      {"set", "ServerDateTime", {"20240501093000"}}, {"set", "InBankNo", {"00800000"}},
      {"set", "InAccountNo", {"0080444455556666"}}, {"set", "AccountNo", {account}},
  };
  for (const auto& [kind, name, args] : before) EXPECT_EQ(ask(kind, name, args), "0") << kind << " " << name;

  // The confirm button is at 90, 95 (50 x 30) of the 300 x 250 content, from its lower left.
  std::atomic<bool> confirmed{false};
  int colours = 0;
  bool onA11yBus = false;
  const std::string shot = std::string(LOG_DIR) + "/desktop-transfer.png";
  std::thread customer([&] {
    const auto window = findWindow(kWindowTitle, 60);
    if (!window) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::string count;
    if (run("import -window " + window->id + " " + shellQuoted(shot)) &&
        run("convert " + shellQuoted(shot) + " -format %k info:", &count))
      colours = std::atoi(count.c_str());
    onA11yBus = rendererOnTheBus(a11y);
    if (!card.remove()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!card.insert()) return;
    const int x = window->x + 90 + 25, y = window->y + 250 - 95 - 15;
    for (int i = 0; i < 20 && !confirmed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      clickAt(x, y);
      confirmed = !findWindow(kWindowTitle, 0.3);
    }
  });
  const std::string status = ask("mth", "DoTransferTAC", {card.card().profile().pin});
  customer.join();
  EXPECT_EQ(status, "0");
  EXPECT_TRUE(confirmed) << "the window was not confirmed by its button";
  // Text and buttons drawn, not an empty frame: a blank window has a colour or two.
  EXPECT_GT(colours, 20) << "the window's colours; its picture: " << shot;
  // What a screen reader reads the window through.
  if (a11y.empty())
    std::printf("accessibility bus: not testable here (none started)\n");
  else
    EXPECT_TRUE(onA11yBus) << "the renderer is not on the accessibility bus " << a11y;

  bank_side::Sealed sealed;
  sealed.sessionKey = s.sessionKey;
  sealed.accountNo = account;
  sealed.tac = ask("get", "TAC", {});
  sealed.sessionTac = ask("get", "SessionTAC", {});
  sealed.encOutAccountNo = ask("get", "EncOutAccountNo", {});
  // Pages never see EncTAC (the bridge host answers an error); the native host reads it.
  if (const std::string encTac = ask("get", "EncTAC", {}); encTac.rfind('{', 0) != 0) sealed.encTac = encTac;
  EXPECT_EQ(bank_side::checkTransaction(sealed), bank_side::Mismatches{});
  for (const char* name : {"DisconnectCard", "DisconnectDriver"}) EXPECT_EQ(ask("mth", name, {}), "0") << name;
}

// The settings the bank's page runs under, in the session's folder.
std::string bankSettings(const DesktopSession& session) {
  const std::string path = (session.outside() / "plugin.conf").string();
  std::ofstream(path) << "allow_domain = bank.example\nkey_pool = " << bank_side::pool()
                      << "\nsession_key_head = " << kHead << "\n";
  return path;
}

std::vector<std::string> rendererEnvironment(const std::string& settings) {
  return {"KELWEBATM_CONFIG=" + settings, std::string("KELWEBATM_RENDERER=") + RENDERER_PATH,
          std::string("KELWEBATM_RESOURCES=") + RESOURCES_PATH};
}

TEST_F(InADesktopSession, ThroughWebatmATransferIsConfirmedInItsWindowAndSealed) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  LineHost webatm({WEBATM_PATH, "--module", MODULE_PATH}, rendererEnvironment(bankSettings(*session_)));
  transferConfirmedInTheWindow(
      [&](const std::string& kind, const std::string& name, const std::vector<std::string>& args) {
        std::string line = kind + " " + name;
        for (const auto& a : args) line += " " + quoted(a);
        return webatm.ask(line);
      },
      card, session_->desktop(0).a11yAddress);
  EXPECT_EQ(webatm.finish(), 0);
}

TEST_F(InADesktopSession, ThroughTheBridgeHostATransferIsConfirmedInItsWindowAndSealed) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  BridgeHost host({BRIDGE_HOST_PATH, "--module", MODULE_PATH}, rendererEnvironment(bankSettings(*session_)));
  const nlohmann::json ready = host.ask({{"open", {{"origin", "https://bank.example"}}}});
  ASSERT_TRUE(ready.contains("ready")) << ready.dump();
  int id = 0;
  transferConfirmedInTheWindow(
      [&](const std::string& kind, const std::string& name, const std::vector<std::string>& args) {
        nlohmann::json request = {{"id", ++id}};
        if (kind == "mth") request.update({{"call", name}, {"args", args}});
        if (kind == "get") request["get"] = name;
        if (kind == "set") request.update({{"set", name}, {"value", args.at(0)}});
        const nlohmann::json reply = host.ask(request);
        if (!reply.contains("value")) return reply.dump();
        const nlohmann::json& v = reply["value"];
        return v.is_null() ? std::string("0") : v.is_number() ? std::to_string(v.get<long long>()) : v.get<std::string>();
      },
      card, session_->desktop(0).a11yAddress);
  EXPECT_EQ(host.end(), 0);
}

TEST_F(InADesktopSession, WebatmDoctorSaysWhatIsConfined) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  std::string said;
  DesktopSession::runAsUser(std::string("'") + WEBATM_PATH + "' doctor", &said);
  std::printf("webatm doctor in the session:\n%s", said.c_str());
  EXPECT_NE(said.find("sandbox: Landlock ABI"), std::string::npos) << said;
  const auto rule = said.find("the card programs' sandbox confines ");
  ASSERT_NE(rule, std::string::npos) << said;
  const std::string confined = said.substr(rule, said.find('\n', rule) - rule);
  const int abi = HostileScene::abiHere();
  EXPECT_EQ(confined.find("unix sockets by path") != std::string::npos,
            abi >= kPathUnixAbi && HostileScene::kernelConfinesPathUnix())
      << confined;
  EXPECT_EQ(confined.find("abstract unix sockets") != std::string::npos, abi >= 6) << confined;
}

// The hostile module's answer through webatm (its GetComVersion line) and
// through the bridge host (the page's error), the host serving the next call.
std::string hostileAnswer(bool throughWebatm, const HostileScene& scene, bool sandboxed) {
  if (throughWebatm) {
    const CommandOutput run = hostileWebatm(scene, sandboxed, WEBATM_PATH, HOSTILE_MODULE,
                                            {"mth GetComVersion", "mth ConnectDriver", "mth DisconnectDriver"});
    EXPECT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.exitStatus, 0);
    return run.lines.size() == 3 && run.lines[1] == "0" ? run.lines[0] : "(webatm did not go on)";
  }
  std::vector<std::string> env = scene.variables(sandboxed);
  env.push_back(std::string("KELWEBATM_MODULE=") + HOSTILE_MODULE);
  BridgeHost host({BRIDGE_HOST_PATH, "chrome-extension://test/"}, env, scene.terminalPath());
  if (!host.ask({{"open", {{"origin", "https://webatm.bank.example"}}}}).contains("ready")) return "(no page)";
  const nlohmann::json answer = host.ask({{"id", 1}, {"call", "GetComVersion"}});
  const nlohmann::json next = host.ask({{"id", 2}, {"call", "ConnectDriver"}});
  EXPECT_EQ(next, nlohmann::json({{"id", 2}, {"value", 0}}));
  EXPECT_EQ(host.end(), 0);
  return answer.contains("error") ? answer["error"].value("message", "") : answer.dump();
}

TEST_F(InADesktopSession, AHostileModuleReachesNoneOfTheDesktop) {
  if (!HostileScene::landlockHere()) GTEST_SKIP() << "this kernel offers no Landlock";
  ASSERT_TRUE(session_->dconfHere()) << "dconf made no folder in the runtime folder";
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  int run = 0;
  for (const bool throughWebatm : {true, false}) {
    SCOPED_TRACE(throughWebatm ? "webatm" : "the bridge host");
    Harm harm[2];
    Offered offered;
    for (const bool sandboxed : {true, false}) {
      SCOPED_TRACE(sandboxed ? "in the sandbox" : "without the sandbox");
      const SessionDesktop desktop = session_->desktop(run++);
      HostileScene scene(&desktop);
      ASSERT_TRUE(scene.ok());
      scene.holdKey();
      offered = {scene.displayHere(), scene.busHere(), scene.keyringTestable(), scene.a11yBusHere()};
      harm[sandboxed ? 0 : 1] = harmOf(hostileAnswer(throughWebatm, scene, sandboxed), scene);
      std::filesystem::remove(desktop.runtime / "dconf" / "hostile");
    }
    expectHeld(harm[0], harm[1], offered);
  }
}

}  // namespace
