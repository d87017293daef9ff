// webatm as a subprocess against the real pcscd, vpcd and the virtual card.
// Run under tools/services/with-pcscd.sh.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using vcard::testsupport::kReader0;
using Clock = std::chrono::steady_clock;

// Feeds the lines to one webatm process and returns its answer lines.
std::vector<std::string> session(const std::vector<std::string>& lines) {
  const std::string input = ::testing::TempDir() + "webatm-input.txt";
  {
    std::ofstream f(input);
    for (const auto& l : lines) f << l << "\n";
  }
  const std::string command = std::string("'") + WEBATM_PATH + "' --module '" + MODULE_PATH + "' < '" + input + "'";
  FILE* p = popen(command.c_str(), "r");
  std::vector<std::string> answers;
  if (!p) return answers;
  char buf[2048];
  while (fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    answers.push_back(line);
  }
  EXPECT_EQ(pclose(p), 0);
  return answers;
}

class WebatmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vcard::testsupport::readerListed(kReader0))
      GTEST_SKIP() << "no reader \"" << kReader0 << "\": run under tools/services/with-pcscd.sh";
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
                          "set ID \"A1 2\"", "get ID", "mth DoNBTransferTAC 1234"});
  const std::vector<std::string> expected = {"1", "0", "5042", "ReaderType is not valid. (5042)", "0",
                                             "ReaderType is not valid. (5042)", "0", "", "", "0",
                                             "A1 2            ", ""};
  EXPECT_EQ(a, expected);
}

TEST_F(WebatmTest, ConnectCardWithoutCardTriesTwiceAfterASecond) {
  const auto start = Clock::now();
  const auto a = session({"mth ConnectDriver", "set ReaderName \"" + std::string(kReader0) + "\"", "mth ConnectCard",
                          "get ErrorInfo"});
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

}  // namespace
