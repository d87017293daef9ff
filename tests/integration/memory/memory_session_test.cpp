// A whole card session under valgrind's memcheck, through webatm (one line
// per call on standard input) and through the bridge host (length-prefixed
// JSON frames): connect, read, the login TAC, a transfer on each reader type,
// a payment, the TAC log, disconnect. Nothing of ours may be lost, definitely
// or indirectly; valgrind's error exit says so, its log says where. The card
// is the virtual card in a vpcd reader of the real pcscd; the ordinary
// reader's window is on the X display, its confirm button clicked with
// xdotool. Run under devkit/services/with-pcscd.sh with $DISPLAY set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bank_side.h"
#include "testsupport.h"
#include "x_tools.h"

extern char** environ;

namespace {

using vcard::testsupport::kReader0;
using vcard::testsupport::TestCard;
using nlohmann::json;

const char* const kHead = "KEL";
const char* const kWindowTitle = "轉出資料確認";

// A program under memcheck with pipes to its standard input and output.
class UnderValgrind {
 public:
  UnderValgrind(const std::vector<std::string>& program, const std::string& log) : log_(log) {
    std::vector<std::string> args = {VALGRIND_PATH, "--tool=memcheck", "--leak-check=full",
                                     "--show-leak-kinds=definite,indirect", "--errors-for-leak-kinds=definite,indirect",
                                     "--error-exitcode=99", "--num-callers=40",
                                     std::string("--suppressions=") + SUPPRESSIONS_PATH, "--log-file=" + log};
    args.insert(args.end(), program.begin(), program.end());
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~UnderValgrind() {
    if (pid_ > 0) finish();
  }
  bool started() const { return pid_ > 0; }
  // valgrind ran the program to its end and found no error.
  bool cleanLog() const { return report().find("ERROR SUMMARY: 0 errors") != std::string::npos; }

  bool write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(to_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool read(char* into, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::read(from_, into + done, n - done);
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }
  std::string readLine() {
    std::string line;
    char c;
    while (read(&c, 1) && c != '\n') line += c;
    return line;
  }

  // Closes standard input and waits: valgrind's exit status (99 for a leak).
  int finish() {
    if (to_ >= 0) close(to_);
    to_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (from_ >= 0) close(from_);
    from_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // valgrind's log (its end, where the loss records and the summary are).
  std::string report() const {
    std::ifstream in(log_);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    return log_ + ":\n" + (text.size() > 30000 ? text.substr(text.size() - 30000) : text);
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

// One call of the session: `before` sets the reader up, `customer` acts
// beside the call (the window's clicks).
struct Step {
  std::string kind;  // "call", "get", "set"
  std::string name;
  std::vector<std::string> args;  // a call's arguments, or the value set
  bool expectZero = false;        // a call whose status must be 0
  std::function<void()> before = {};
  std::function<void()> customer = {};
};

class MemorySession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vcard::testsupport::readerListed(kReader0))
      GTEST_SKIP() << "no pcscd with the reader \"" << kReader0 << "\": run under devkit/services/with-pcscd.sh";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: the ordinary reader's window needs a display";
    settings_ = ::testing::TempDir() + "memory-session-" + std::to_string(getpid()) + ".conf";
    std::ofstream(settings_) << "allow_domain = bank.example\nkey_pool = " << bank_side::pool()
                             << "\nsession_key_head = " << kHead << "\n";
    ::setenv("KELWEBATM_CONFIG", settings_.c_str(), 1);
    ::setenv("KELWEBATM_RENDERER", RENDERER_PATH, 0);
    ::setenv("KELWEBATM_RESOURCES", RESOURCES_PATH, 0);
    card_ = std::make_unique<TestCard>("default");
    ASSERT_TRUE(card_->insert());
  }
  void TearDown() override {
    card_.reset();
    ::unsetenv("KELWEBATM_CONFIG");
    std::remove(settings_.c_str());
  }

  // The card on a PIN-pad reader: the pad types the PIN and confirms.
  void padReader() {
    vcard::PinPad pad;
    pad.typedPin = card_->card().profile().pin;
    pad.delay = std::chrono::milliseconds(100);
    pad.confirmDelay = std::chrono::milliseconds(100);
    card_->card().setPinPad(pad);
  }
  // The customer at an ordinary reader: the window seen, the card out and
  // back, the confirm button clicked until the window closes.
  void confirmInTheWindow() {
    const auto window = findWindow(kWindowTitle, 60);
    if (!window) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!card_->remove()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!card_->insert()) return;
    // The confirm button (90, 95, 50, 30 in the 300 x 250 content).
    const int x = window->x + 90 + 25, y = window->y + 250 - 95 - 15;
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      clickAt(x, y);
      if (!findWindow(kWindowTitle, 0.3)) {
        confirmed_ = true;
        return;
      }
    }
  }

  // The whole session, as a bank page runs it.
  std::vector<Step> session() {
    const int indexes[16] = {3, 998, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
    const bank_side::Session s = bank_side::makeSession(indexes, kHead, "MEMORY-CHECK1");
    const std::string pin = card_->card().profile().pin;
    std::vector<Step> steps = {
        {"call", "ConnectDriver", {}, true},
        {"call", "ListReadersName", {}, true},
        {"set", "ReaderName", {kReader0}},
        {"call", "ConnectCard", {}, true},
        {"call", "ReadBasicData", {}, true},
        {"get", "CardNo", {}},
        {"get", "AccountNo0", {}},
        {"set", "nono", {s.nono}},
        {"set", "SessionKey", {s.encryptedKey}},
        {"call", "DoLoginTAC", {}, true},
        {"get", "SessionTAC", {}},
    };
    const std::vector<std::pair<std::string, std::string>> transfer = {
        {"PCode", "2500"},          {"Amount", "1500"},           {"FdId", "12345678"},
        {"FdChkCode", "87654321"},  {"ServerDateTime", "20240501093000"}, {"InBankNo", "00800000"},
        {"InAccountNo", "0080444455556666"}, {"AccountNo", "0050123456789012"}, {"FeeType", "12345"},
        {"FeeName", "TAX"},         {"MerchantId", "MERCHANT-000000000000000000001"},
    };
    for (const auto& [name, value] : transfer) steps.push_back({"set", name, {value}});
    steps.push_back({"call", "SetReaderType", {"1"}, true});
    steps.push_back({"call", "DoTransferTAC", {pin}, true, [this] { card_->card().removePinPad(); },
                     [this] { confirmInTheWindow(); }});
    steps.push_back({"get", "TAC", {}});
    for (const char* type : {"2", "3"}) {
      steps.push_back({"call", "SetReaderType", {type}, true});
      steps.push_back({"call", "DoTransferTAC", {""}, true, [this] { padReader(); }});
      steps.push_back({"get", "TAC", {}});
    }
    steps.push_back({"call", "DoPayTaxTAC", {""}, true, [this] { padReader(); }});
    steps.push_back({"call", "VerifyPIN", {pin}, true});
    steps.push_back({"call", "ReadTACLog", {}, true});
    steps.push_back({"get", "TACLog0", {}});
    steps.push_back({"call", "DisconnectCard", {}, true});
    steps.push_back({"call", "DisconnectDriver", {}, true});
    return steps;
  }

  // Runs the steps with send (which answers a step's status or value);
  // the customer of a step acts while its call runs.
  void play(const std::vector<Step>& steps, const std::function<std::string(const Step&)>& send) {
    for (const auto& step : steps) {
      if (step.before) step.before();
      std::thread customer;
      if (step.customer) customer = std::thread(step.customer);
      const std::string answer = send(step);
      if (customer.joinable()) customer.join();
      std::printf("%s %s: %s\n", step.kind.c_str(), step.name.c_str(), answer.c_str());
      if (step.expectZero) {
        EXPECT_EQ(answer, "0") << step.name;
      }
    }
  }

  std::string settings_;
  std::atomic<bool> confirmed_{false};
  std::unique_ptr<TestCard> card_;
};

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

TEST_F(MemorySession, ThroughWebatmNothingIsLost) {
  UnderValgrind run({WEBATM_PATH, "--module", MODULE_PATH}, std::string(LOG_DIR) + "/webatm.valgrind.log");
  ASSERT_TRUE(run.started());
  play(session(), [&](const Step& step) {
    std::string line = step.kind == "call" ? "mth " + step.name : step.kind + " " + step.name;
    for (const auto& a : step.args) line += " " + quoted(a);
    run.write(line + "\n");
    return run.readLine();
  });
  EXPECT_EQ(run.finish(), 0) << run.report();
  EXPECT_TRUE(run.cleanLog()) << run.report();
  EXPECT_TRUE(confirmed_) << "the ordinary reader's window was not confirmed";
}

TEST_F(MemorySession, ThroughTheBridgeHostNothingIsLost) {
  UnderValgrind run({BRIDGE_HOST_PATH, "--module", MODULE_PATH}, std::string(LOG_DIR) + "/bridge-host.valgrind.log");
  ASSERT_TRUE(run.started());
  int id = 0;
  std::vector<std::string> told;  // the card events the host told unasked
  auto exchange = [&](const json& request) {
    const std::string body = request.dump();
    const uint32_t length = static_cast<uint32_t>(body.size());
    std::string frame(reinterpret_cast<const char*>(&length), sizeof length);
    run.write(frame + body);
    for (;;) {
      uint32_t replyLength = 0;
      if (!run.read(reinterpret_cast<char*>(&replyLength), sizeof replyLength)) return json();
      std::string reply(replyLength, '\0');
      if (!run.read(reply.data(), replyLength)) return json();
      json answer = json::parse(reply, nullptr, false);
      if (answer.is_object() && answer.contains("event")) {
        told.push_back(answer["event"].value("name", "") + " " + answer["event"].value("reader", ""));
        continue;
      }
      if (answer.is_object() && answer.contains("alive")) continue;
      return answer;
    }
  };
  const json ready = exchange({{"open", {{"origin", "https://bank.example"}}}});
  ASSERT_TRUE(ready.contains("ready")) << ready.dump();
  play(session(), [&](const Step& step) {
    json request = {{"id", ++id}};
    if (step.kind == "call") {
      request["call"] = step.name;
      request["args"] = step.args;
    } else if (step.kind == "get") {
      request["get"] = step.name;
    } else {
      request["set"] = step.name;
      request["value"] = step.args[0];
    }
    const json reply = exchange(request);
    if (!reply.contains("value")) return reply.dump();
    return reply["value"].is_number() ? std::to_string(reply["value"].get<long long>()) : reply["value"].dump();
  });
  // The ordinary reader's card went out and back meanwhile: the host's watch told it, beside the calls.
  std::string events;
  for (const auto& e : told) events += e + "; ";
  EXPECT_NE(events.find("cardremoved "), std::string::npos) << events;
  EXPECT_NE(events.find("cardinserted "), std::string::npos) << events;
  EXPECT_EQ(run.finish(), 0) << run.report();
  EXPECT_TRUE(run.cleanLog()) << run.report();
  EXPECT_TRUE(confirmed_) << "the ordinary reader's window was not confirmed";
}

}  // namespace
