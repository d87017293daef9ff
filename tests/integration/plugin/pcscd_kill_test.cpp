// pcscd killed while an operation waits on the card's answer: the page gets
// a clear failure, and once pcscd is back, ConnectDriver and ConnectCard make
// the same operation work again. The test runs its own pcscd in a folder of
// its own, with the vpcd readers on ports it picked, so that it never stops
// a pcscd that other tests use.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "page_session.h"
#include "temp_folder.h"

namespace page_test {
namespace {

using namespace std::chrono_literals;

// A TCP port of the loopback that nothing listens on, with the next one free too.
uint16_t freePortPair() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    const uint16_t port = ntohs(addr.sin_port);
    if (port == 0 || port >= 65535) continue;
    int next = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    addr.sin_port = htons(static_cast<uint16_t>(port + 1));
    const bool free = bind(next, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(next);
    if (free) return port;
  }
  return 0;
}

// Our own pcscd: its socket, pid file and reader configuration in one folder;
// /run/pcscd is that folder inside a mount namespace of its own.
class OwnPcscd {
 public:
  OwnPcscd() : folder_("pcscd-kill") {
    if (!folder_.ok()) return;
    dir_ = folder_.path().string();
    std::filesystem::create_directories(dir_ + "/run");
    std::filesystem::create_directories(dir_ + "/reader.conf.d");
    port_ = freePortPair();
  }
  ~OwnPcscd() { kill(); }
  OwnPcscd(const OwnPcscd&) = delete;
  OwnPcscd& operator=(const OwnPcscd&) = delete;

  // What keeps the test from running here, or empty.
  std::string unavailable() const {
    if (::geteuid() != 0) return "needs root for pcscd's mount namespace";
    if (dir_.empty() || port_ == 0) return "no folder or no free port";
    if (driver().empty()) return "no vpcd driver (VPCD_DRIVER)";
    return "";
  }
  std::string socket() const { return dir_ + "/run/pcscd.comm"; }
  uint16_t port() const { return port_; }

  // Starts it; true once it lists the first reader.
  bool start() {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", port_);
    std::ofstream(dir_ + "/reader.conf.d/vpcd") << "FRIENDLYNAME \"Virtual PCD\"\n"
                                                 << "DEVICENAME /dev/null:" << hex << "\n"
                                                 << "LIBPATH " << driver() << "\n"
                                                 << "CHANNELID " << hex << "\n";
    std::filesystem::remove(dir_ + "/run/pcscd.comm");
    std::fflush(nullptr);  // nothing buffered here is written twice
    pid_ = fork();
    if (pid_ == 0) {
      const std::string run = dir_ + "/run", config = dir_ + "/reader.conf.d", log = dir_ + "/pcscd.log";
      if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(log.c_str(), "a", stdout) ||
          !std::freopen(log.c_str(), "a", stderr))
        _exit(127);
      execlp("unshare", "unshare", "-m", "sh", "-c",
             "mount --make-rprivate / && mount -t tmpfs -o mode=755 kelwebatm-run /run && mkdir /run/pcscd && "
             "mount --bind \"$1\" /run/pcscd && shift && exec \"$@\"",
             "sh", run.c_str(), "env", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "pcscd", "--foreground", "--config",
             config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return false;
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
      if (vcard::testsupport::readerListed(kReader0)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // SIGKILL, as a crash: no clean-up of its own.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static std::string driver() {
    const char* d = std::getenv("VPCD_DRIVER");
    return d && *d && std::filesystem::exists(d) ? d : "";
  }

  TempFolder folder_;
  std::string dir_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

struct Case {
  const char* name;
  const char* readerType;
  const char* pcode;
  std::vector<std::string> call;
  std::size_t killAt;  // pcscd dies while the card works on this command
  bool padCustomer;
  // Else at this time of the ordinary reader's window, before the customer
  // acts: the window keeps its last reading of the card, as it always does
  // when the query fails, until its countdown ends.
  double killInWindowAt = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"ReadBasicDataMidRead", "1", "2521", {"mth", "ReadBasicData"}, 5, false},
    {"VerifyPIN", "1", "2521", {"mth", "VerifyPIN", kPin}, 1, false},
    {"ChangePINAtItsVerify", "1", "2521", {"mth", "ChangePIN", kPin, "246810"}, 2, false},
    {"TransferInThePinPadWindow", "2", "2521", {"mth", "DoTransferTAC", ""}, 13, true},
    // The ordinary reader's window watches the card through pcscd.
    {"TransferWhileTheConfirmationWaits", "1", "2500", {"mth", "DoTransferTAC", kPin}, 12, false, 2.0},
};

class PcscdKilled : public PageSession, public ::testing::WithParamInterface<Case> {
 protected:
  // Before the first PC/SC call of the process: the client library keeps the
  // socket's name from then on.
  static void SetUpTestSuite() {
    pcscd_ = new OwnPcscd;
    if (!pcscd_->unavailable().empty()) return;
    ::setenv("PCSCLITE_CSOCK_NAME", pcscd_->socket().c_str(), 1);
    started_ = pcscd_->start();
  }
  static void TearDownTestSuite() {
    delete pcscd_;
    pcscd_ = nullptr;
  }

  void SetUp() override {
    if (const std::string why = pcscd_->unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(started_) << "our pcscd did not list its readers";
    vpcdPort = pcscd_->port();
    PageSession::SetUp();
  }

  // customer: on the ordinary reader, the card out and back, then confirm.
  void prepare(const Case& c, bool customer = false) {
    freshWindows();
    if (customer && c.killInWindowAt > 0) {
      ui->at(3, [this] { card->remove(); });
      ui->at(5, [this] { card->insert(); });
      ui->pressButton(7, "確認");
    }
    ASSERT_EQ(page({"mth", "SetReaderType", c.readerType}), "0");
    const std::pair<const char*, const char*> inputs[] = {
        {"PCode", c.pcode},          {"Amount", "1500"},         {"FdId", "12345678"},
        {"FdChkCode", "87654321"},   {"ServerDateTime", "20240501093000"},
        {"InBankNo", "00800000"},    {"InAccountNo", "0080444455556666"},
        {"AccountNo", "0050123456789012"}};
    for (const auto& [name, value] : inputs) page({"set", name, value});
    BankSettings::handOutSessionKey();
    card->card().removePinPad();
    if (c.padCustomer) {
      vcard::PinPad pad;
      pad.typedPin = kPin;
      card->card().setPinPad(pad);
    }
  }

  static inline OwnPcscd* pcscd_ = nullptr;
  static inline bool started_ = false;
};

TEST_P(PcscdKilled, MidOperationFailsClearlyAndConnectDriverRecovers) {
  const Case& c = GetParam();
  prepare(c);
  // Each answer takes a while: pcscd dies while the card works on one.
  card->card().setResponseDelay(300ms);
  card->card().clearLog();
  std::atomic<bool> done{false};
  std::thread killer;
  if (c.killInWindowAt > 0) {
    ui->at(c.killInWindowAt, [] { pcscd_->kill(); });
  } else {
    killer = std::thread([&] {
      while (!done && card->card().apduLog().size() < c.killAt) std::this_thread::sleep_for(5ms);
      if (!done) pcscd_->kill();
    });
  }
  const std::string status = page(c.call);
  done = true;
  if (killer.joinable()) killer.join();
  const std::string message = get("ErrorInfo");
  EXPECT_EQ(card->card().apduLog().size(), c.killAt) << "pcscd died at another command";
  EXPECT_NE(status, "0");
  EXPECT_NE(message, kSuccess);
  EXPECT_NE(message.find(')'), std::string::npos) << message;
  EXPECT_EQ(card->card().profile().pin, kPin);
  std::cout << "pcscd killed at command " << c.killAt << ": " << status << " " << message << "\n";

  // Without pcscd a call fails again, and clearly.
  EXPECT_NE(page({"mth", "ConnectDriver"}), "0");

  card->card().setResponseDelay(0ms);
  card->link().remove();
  ASSERT_TRUE(pcscd_->start());
  ASSERT_TRUE(card->insert());
  ASSERT_EQ(page({"mth", "ConnectDriver"}), "0") << get("ErrorInfo");
  ASSERT_EQ(page({"mth", "ConnectCard"}), "0") << get("ErrorInfo");
  prepare(c, true);
  EXPECT_EQ(page(c.call), "0") << get("ErrorInfo");
}

INSTANTIATE_TEST_SUITE_P(Page, PcscdKilled, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace page_test
