// webatm as a subprocess against the real pcscd, vpcd and the virtual card.
// Run under devkit/services/with-pcscd.sh.
#include <PCSC/winscard.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bank_side.h"
#include "command_output.h"
#include "temp_folder.h"
#include "testsupport.h"

namespace {

using vcard::testsupport::kReader0;
using Clock = std::chrono::steady_clock;

using WebatmRun = CommandOutput;  // lines: standard output

WebatmRun runWebatm(const std::string& arguments, const std::string& input = "/dev/null") {
  return runCommand(std::string("'") + WEBATM_PATH + "' --module '" + MODULE_PATH + "' " + arguments + " < '" + input +
                    "' 2>/dev/null");
}

// Feeds the lines to one webatm process and returns its answer lines; the
// exit status is the worst of the lines' (0 all well, 1 a failure, 2 a refusal).
std::vector<std::string> session(const std::vector<std::string>& lines, int expectedExit = 0) {
  const TempFolder folder("webatm-session");
  EXPECT_TRUE(folder.ok());
  const std::string input = (folder.path() / "input.txt").string();
  {
    std::ofstream f(input);
    for (const auto& l : lines) f << l << "\n";
  }
  const WebatmRun run = runWebatm("", input);
  EXPECT_EQ(run.exitStatus, expectedExit);
  return run.lines;
}

class WebatmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vcard::testsupport::readerListed(kReader0))
      GTEST_SKIP() << "no reader \"" << kReader0 << "\": run under devkit/services/with-pcscd.sh";
  }
};

TEST_F(WebatmTest, OneVectorFromTheCommandLine) {
  FILE* p = popen((std::string("'") + WEBATM_PATH + "' --module '" + MODULE_PATH + "' mth GetComVersion").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[64] = {};
  ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_STREQ(buf, "1,0,0,2\n");
}

TEST_F(WebatmTest, ValuesAndReaderType) {
  const auto a = session({"get ReaderType", "mth SetReaderType 3", "mth SetReaderType 5", "get ErrorInfo",
                          "set Amount 1500", "get ErrorInfo", "set custId X", "get custId", "get ID",
                          "set ID \"A1 2\"", "get ID", "mth DoNBTransferTAC 1234"},
                         2);
  // custId is the page's name of ID: MainFun does not know it.
  const std::vector<std::string> expected = {"1", "0", "5042", "ReaderType is not valid. (5042)", "0",
                                             "ReaderType is not valid. (5042)", "", "", "", "0",
                                             "A1 2            ", ""};
  EXPECT_EQ(a, expected);
}

TEST_F(WebatmTest, ConnectCardWithoutCardTriesTwiceAfterASecond) {
  const auto start = Clock::now();
  const auto a = session({"mth ConnectDriver", "set ReaderName \"" + std::string(kReader0) + "\"", "mth ConnectCard",
                          "get ErrorInfo"},
                         1);
  const auto elapsed = Clock::now() - start;
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], "0");
  EXPECT_NE(a[2], "0") << a[3];
  // One second before the first attempt and one between the two.
  EXPECT_GE(elapsed, std::chrono::seconds(2));
  EXPECT_LT(elapsed, std::chrono::seconds(8));
}

TEST_F(WebatmTest, CardSessionLastsAcrossLines) {
  vcard::testsupport::TestCard card("default");
  ASSERT_TRUE(card.insert());
  const auto a = session({"mth ConnectDriver", "mth ListReadersName", "get Reader0",
                          "set ReaderName \"" + std::string(kReader0) + "\"", "mth CheckCardInsert",
                          "get ReaderInsert", "mth ConnectCard", "mth ReadBasicData", "get CardNo", "get ID",
                          "mth DisconnectCard", "mth DisconnectDriver"});
  ASSERT_EQ(a.size(), 12u);
  EXPECT_EQ(a[0], "0");
  EXPECT_EQ(a[1], "0");
  EXPECT_EQ(a[2], kReader0);
  EXPECT_EQ(a[5], "Y");
  EXPECT_EQ(a[6], "0");
  EXPECT_EQ(a[7], "0");
  EXPECT_EQ(a[8].size(), 32u);
  EXPECT_EQ(a[10], "0");
  EXPECT_EQ(a[11], "0");
}

// Every message of a whole session, webatm's and the module's, as the
// operator reads them on standard error: they say what went wrong, and never
// the PIN, the keys or the pool, not even where an operation failed over them.
TEST_F(WebatmTest, TheSessionsMessagesNameNoSecret) {
  vcard::testsupport::TestCard card("default");
  ASSERT_TRUE(card.insert());
  const TempFolder folder("webatm-log");
  ASSERT_TRUE(folder.ok());
  const std::string settings = (folder.path() / "plugin.conf").string();
  const std::string pool = bank_side::pool();
  {
    std::ofstream f(settings);
    f << "allow_domain = bank.example\nkey_pool = " << pool << "\nsession_key_head = ATM\n"
      << pool.substr(0, 48) << "\n";  // a broken line made of the pool: said, never shown
  }
  const std::vector<int> indexes{5, 990, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
  const std::string master = bank_side::masterKeyOf(indexes);
  const std::string sessionKey = "ATM0123456789ABC";
  const std::string sealedKey = bank_side::encryptedSessionKey(master, sessionKey);
  const std::string pin = "1234", wrongPin = "9876", newPin = "246810";
  const std::string input = (folder.path() / "input.txt").string();
  {
    std::ofstream f(input);
    const std::vector<std::string> lines = {"mth ConnectDriver", "set ReaderName \"" + std::string(kReader0) + "\"", "mth ConnectCard",
          "mth ReadBasicData", "mth VerifyPIN " + wrongPin, "mth VerifyPIN " + pin,
          "set nono " + bank_side::nonoOf(indexes), "set SessionKey " + sealedKey, "mth DoLoginTAC",
          "set SessionKey " + sealedKey.substr(0, 20), "mth DoLoginTAC", "mth ChangePIN " + wrongPin + " " + newPin,
          "mth DoTransferTAC " + pin, "mth VerifyPIN 12345678901234567", "mth DisconnectCard"};
    for (const std::string& l : lines) f << l << "\n";
  }
  const CommandOutput run = runCommand("KELWEBATM_CONFIG='" + settings + "' '" + WEBATM_PATH + "' --module '" +
                                       MODULE_PATH + "' < '" + input + "' 2>&1 >/dev/null");
  std::string log;
  for (const auto& line : run.lines) log += line + "\n";
  EXPECT_NE(log.find("status 5031"), std::string::npos) << log;  // the wrong PIN is said, as a status
  EXPECT_NE(log.find("line 4: not a setting"), std::string::npos) << log;
  const std::vector<std::string> secrets = {pin,    wrongPin, newPin, sessionKey, sealedKey, sealedKey.substr(0, 20),
                                            master, pool.substr(0, 16), pool.substr(500, 16), "12345678901234567"};
  for (const std::string& secret : secrets)
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in:\n" << log;
}

// What an operator meets: exit statuses and the answers of the host's own verbs.
TEST_F(WebatmTest, ExitStatusSaysWhatHappened) {
  struct Case {
    const char* arguments;
    int exitStatus;
  } cases[] = {
      {"mth GetComVersion", 0},
      {"mth SetReaderType 5", 1},        // a status other than 0
      {"frobnicate ReaderType", 2},      // no such verb
      {"mth DoNBTransferTAC 1234", 2},   // the page's method, not MainFun's
      {"get SessionKey", 2},             // write-only
      {"set ReaderType 3", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(runWebatm(c.arguments).exitStatus, c.exitStatus) << c.arguments;
}

TEST_F(WebatmTest, ListShowsMethodsAndValuesFromTheModulesTables) {
  const WebatmRun run = runWebatm("list");
  EXPECT_EQ(run.exitStatus, 0);
  auto has = [&](const std::string& start) {
    for (const auto& line : run.lines)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("  ChangePIN "));
  EXPECT_TRUE(has("  GenTransferAccData "));
  EXPECT_FALSE(has("  DoNBTransferTAC"));
  EXPECT_TRUE(has("  SessionKey ")) << "write-only values are listed too";
}

TEST_F(WebatmTest, DoctorFindsTheCardOrSaysItIsMissing) {
  WebatmRun run = runWebatm("doctor");
  EXPECT_EQ(run.exitStatus, 1) << "no card in any reader";
  vcard::testsupport::TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_TRUE(vcard::testsupport::waitForCard(kReader0, true, std::chrono::seconds(5)));
  run = runWebatm("doctor");
  std::string all;
  for (const auto& line : run.lines) all += line + "\n";
  EXPECT_EQ(run.exitStatus, 0) << all;
  EXPECT_NE(all.find("answers the bank card application"), std::string::npos) << all;
  EXPECT_NE(all.find("rule    pages may use the card from https://bank.example and its sub-domains"),
            std::string::npos)
      << all;
  // One line on the sandbox, whether or not this kernel gives it.
  EXPECT_TRUE(all.find("\nok      sandbox: ") != std::string::npos || all.find("\nnote    sandbox: ") != std::string::npos)
      << all;
  EXPECT_NE(all.find("\nrule    the card programs' sandbox confines "), std::string::npos) << all;
  // The test settings leave the reader type to the page, and the operator is told.
  EXPECT_NE(all.find("note    pinpad_readers is not set: the page decides which reader has a PIN pad"),
            std::string::npos)
      << all;
}

// An open bank page holds the card to itself: doctor says so, not that the card is missing.
TEST_F(WebatmTest, DoctorSaysWhenAnotherProgramHoldsTheCard) {
  vcard::testsupport::TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_TRUE(vcard::testsupport::waitForCard(kReader0, true, std::chrono::seconds(5)));
  SCARDCONTEXT ctx = 0;
  ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx), SCARD_S_SUCCESS);
  SCARDHANDLE held = 0;
  DWORD protocol = 0;
  ASSERT_EQ(SCardConnect(ctx, kReader0, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &held, &protocol),
            SCARD_S_SUCCESS);
  const WebatmRun run = runWebatm("doctor");
  SCardDisconnect(held, SCARD_LEAVE_CARD);
  SCardReleaseContext(ctx);
  std::string all;
  for (const auto& line : run.lines) all += line + "\n";
  EXPECT_EQ(run.exitStatus, 1) << all;
  EXPECT_NE(all.find("PROBLEM card: the card is in use by another program\n"
                     "        close the other bank page or program that uses the card"),
            std::string::npos)
      << all;
  EXPECT_EQ(all.find("put the card in a reader"), std::string::npos) << all;
}

}  // namespace
