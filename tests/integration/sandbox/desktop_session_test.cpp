// The hosts in a desktop session as a customer's login gives one (an X
// server with a window manager, the session and accessibility buses, dconf,
// GTK's settings), as an unprivileged user: webatm runs a transfer whose
// window the customer confirms with the real button, and the bank checks
// what it sealed; webatm doctor says what is confined there; and a hostile
// module in the same session reaches none of the desktop. The point: the
// sandbox holds there and the windows still draw and answer there.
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
#include <string>
#include <thread>
#include <vector>

#include "bank_side.h"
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
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) {
      const std::string name(*e, std::strcspn(*e, "="));
      bool overridden = false;
      for (const auto& o : environment) overridden = overridden || o.compare(0, name.size() + 1, name + "=") == 0;
      if (!overridden) env.emplace_back(*e);
    }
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

TEST_F(InADesktopSession, ATransferIsConfirmedInItsWindowAndSealed) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  const std::string settings = (session_->outside() / "plugin.conf").string();
  std::ofstream(settings) << "allow_domain = bank.example\nkey_pool = " << bank_side::pool()
                          << "\nsession_key_head = " << kHead << "\n";
  LineHost webatm({WEBATM_PATH, "--module", MODULE_PATH},
                  {"KELWEBATM_CONFIG=" + settings, std::string("KELWEBATM_RENDERER=") + RENDERER_PATH,
                   std::string("KELWEBATM_RESOURCES=") + RESOURCES_PATH});
  const int indexes[16] = {3, 998, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
  const bank_side::Session s = bank_side::makeSession(indexes, kHead, "DESKTOP-CHECK");
  for (const std::string& line :
       {std::string("mth ConnectDriver"), std::string("mth ListReadersName"),
        "set ReaderName " + quoted(kReader0), std::string("mth ConnectCard"), std::string("mth ReadBasicData"),
        "set nono " + quoted(s.nono), "set SessionKey " + quoted(s.encryptedKey), std::string("mth SetReaderType 1")})
    EXPECT_EQ(webatm.ask(line), "0") << line;
  const std::string account = "0050123456789012";
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"PCode", "2500"}, {"Amount", "1500"}, {"FdId", "12345678"}, {"FdChkCode", "87654321"},
           {"ServerDateTime", "20240501093000"}, {"InBankNo", "00800000"}, {"InAccountNo", "0080444455556666"},
           {"AccountNo", account}})
    EXPECT_EQ(webatm.ask("set " + name + " " + quoted(value)), "0") << name;

  // The customer: the window seen and drawn, the card out and back, the
  // confirm button (90, 95, 50, 30 in the 300 x 250 content) clicked.
  std::atomic<bool> confirmed{false};
  int colours = 0;
  std::thread customer([&] {
    const auto window = findWindow(kWindowTitle, 60);
    if (!window) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string shot = std::string(LOG_DIR) + "/desktop-transfer.png";
    std::string count;
    if (run("import -window " + window->id + " " + shellQuoted(shot)) &&
        run("convert " + shellQuoted(shot) + " -format %k info:", &count))
      colours = std::atoi(count.c_str());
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
  const std::string status = webatm.ask("mth DoTransferTAC " + quoted(card.card().profile().pin));
  customer.join();
  EXPECT_EQ(status, "0");
  EXPECT_TRUE(confirmed) << "the window was not confirmed by its button";
  // Text and buttons drawn, not an empty frame: a blank window has a colour or two.
  EXPECT_GT(colours, 20) << "the window's colours; its picture: " << LOG_DIR << "/desktop-transfer.png";

  bank_side::Sealed sealed;
  sealed.sessionKey = s.sessionKey;
  sealed.accountNo = account;
  sealed.tac = webatm.ask("get TAC");
  sealed.sessionTac = webatm.ask("get SessionTAC");
  sealed.encOutAccountNo = webatm.ask("get EncOutAccountNo");
  sealed.encTac = webatm.ask("get EncTAC");
  EXPECT_EQ(bank_side::checkTransaction(sealed), bank_side::Mismatches{});
  EXPECT_EQ(webatm.ask("mth DisconnectCard"), "0");
  EXPECT_EQ(webatm.ask("mth DisconnectDriver"), "0");
  EXPECT_EQ(webatm.finish(), 0);
}

TEST_F(InADesktopSession, WebatmDoctorSaysWhatIsConfined) {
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

TEST_F(InADesktopSession, AHostileModuleReachesNoneOfTheDesktop) {
  if (!HostileScene::landlockHere()) GTEST_SKIP() << "this kernel offers no Landlock";
  ASSERT_TRUE(session_->dconfHere()) << "dconf made no folder in the runtime folder";
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  const SessionDesktop desktop = session_->desktop();
  Harm harm[2];
  Offered offered;
  for (const bool sandboxed : {true, false}) {
    SCOPED_TRACE(sandboxed ? "in the sandbox" : "without the sandbox");
    HostileScene scene(&desktop);
    ASSERT_TRUE(scene.ok());
    scene.holdKey();
    offered = {scene.displayHere(), scene.busHere(), scene.keyringTestable(), scene.a11yBusHere()};
    const CommandOutput run = hostileWebatm(scene, sandboxed, WEBATM_PATH, HOSTILE_MODULE,
                                            {"mth GetComVersion", "mth ConnectDriver", "mth DisconnectDriver"});
    ASSERT_EQ(run.lines.size(), 3u);
    harm[sandboxed ? 0 : 1] = harmOf(run.lines[0], scene);
    std::filesystem::remove(desktop.busMark);
    std::filesystem::remove(desktop.runtime / "dconf" / "hostile");
    EXPECT_EQ(run.lines[1], "0");
    EXPECT_EQ(run.exitStatus, 0);
  }
  expectHeld(harm[0], harm[1], offered);
}

}  // namespace
