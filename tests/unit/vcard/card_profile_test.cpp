/*
 * Checks the text format that describes a virtual card. A body of "key = value" lines goes through
 * parseProfile, and the tests compare the resulting records, PIN and forced answers, or the error
 * text for a bad line. The last test loads the profile files from disk through loadProfile.
 */
#include "card_profile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vcard {
namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A parse failure is reported here with its message, and the caller then gets a default profile,
// so its own checks fail instead of reading an empty result.
CardProfile parsed(const std::string& body) {
  std::string error;
  auto p = parseProfile(body, "test", &error);
  EXPECT_TRUE(p) << error;
  return p ? *p : CardProfile{};
}

TEST(CardProfile, BuildsRecordsFromValues) {
  CardProfile p = parsed(
      "# comment\n"
      "identity = 00112233445566778899AABBCCDDEEFF\n"
      "issuer = 00500000\n"
      "remark = 41 42\n"
      "account.5 = 0050333344445555\n"
      "account.3 = \"        00000000\"\n"
      "payee.2 = 00400000,0040111122223333\n"
      "pin = 246810\n"
      "icc_seq_no = 77\n");
  EXPECT_EQ(p.identity.size(), 16u);
  // A record is its number, the length of its data and the data: 01 08 is record 1 with eight
  // bytes. Numbers start at 1 and indexes at 0, so account.3 is found at index 2.
  EXPECT_EQ(p.records1001.at(0), cat({0x01, 0x08}, text("00500000")));
  // The data is filled with zeros to 30 bytes, which makes 32 with the two leading bytes.
  Bytes remark{0x02, 30, 0x41, 0x42};
  remark.resize(32, 0);
  EXPECT_EQ(p.records1001.at(1), remark);
  EXPECT_EQ(p.records1001.at(2), cat({0x03, 0x10}, text("        00000000"))) << "quotes keep spaces";
  // An account the profile does not name still has a record, holding sixteen zero characters.
  EXPECT_EQ(p.records1001.at(3), cat({0x04, 0x10}, text("0000000000000000")));
  EXPECT_EQ(p.records1001.at(4), cat({0x05, 0x10}, text("0050333344445555")));
  EXPECT_EQ(p.records1001.size(), 10u);
  // The two parts are joined without the comma: 8 + 16 = 24 characters, which is 0x18.
  EXPECT_EQ(p.records1002.at(1), cat({0x02, 0x18}, text("004000000040111122223333")));
  EXPECT_EQ(p.records1002.size(), 8u);
  EXPECT_EQ(p.pin, "246810");
  EXPECT_EQ(p.iccSeqNo, 77u);
}

TEST(CardProfile, RawRecordsAndMissingOnes) {
  CardProfile p = parsed(
      "record.1001.1 = 0108 3030\n"
      "record.1001.3 =\n"
      "record.1080.12 = AABB\n"
      "missing = 1001.6 1002.3\n"
      "answer.E2 = 6602\n"
      "tac_answer_bytes = 11\n"
      "external_auth_sw = 6602\n");
  // Raw records are taken as written: the length byte says 8, though only two bytes follow.
  EXPECT_EQ(p.records1001.at(0), (Bytes{0x01, 0x08, 0x30, 0x30}));
  // An empty value leaves a record that exists but has no bytes, unlike one listed under missing.
  EXPECT_TRUE(p.records1001.at(2).empty());
  EXPECT_EQ(p.tacLog.size(), 12u);
  EXPECT_EQ(p.tacLog.at(11), (Bytes{0xAA, 0xBB}));
  EXPECT_TRUE(p.missingRecords.count({0x1001, 6}));
  EXPECT_TRUE(p.missingRecords.count({0x1002, 3}));
  EXPECT_EQ(p.forcedAnswers.at(0xE2), (Bytes{0x66, 0x02}));
  EXPECT_EQ(p.tacAnswerBytes, 11u);
  EXPECT_EQ(p.externalAuthStatus, (Bytes{0x66, 0x02}));
}

TEST(CardProfile, RejectsMalformedLinesWithTheirNumber) {
  // account.3 has 17 characters, one more than a record holds, and payee.1 lacks the comma between
  // its parts.
  const char* bad[] = {
      "nonsense",           "colour = blue",         "identity = 0011",   "identity = 0G",
      "account.2 = 1234",   "account.3 = 12345678901234567", "payee.1 = 0040000000401111", "pin = 12a4",
      "retries = 4",        "record.1003.1 = 00",     "missing = 1001",    "application = maybe",
      "tac_answer_bytes = 20",
  };
  for (const char* line : bad) {
    std::string error;
    EXPECT_FALSE(parseProfile(std::string("# first\n") + line + "\n", "t", &error)) << line;
    EXPECT_NE(error.find("t:2:"), std::string::npos) << line << " -> " << error;
  }
}

TEST(CardProfile, ShippedProfilesAllLoad) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VCARD_PROFILE_DIR)) {
    if (entry.path().extension() != ".conf") continue;
    std::string error;
    EXPECT_TRUE(loadProfile(entry.path().string(), &error)) << error;
    ++seen;
  }
  // Without this an empty directory would pass, since the loop would check nothing.
  EXPECT_GT(seen, 0);
  std::string error;
  EXPECT_FALSE(loadProfile("/nonexistent/profile.conf", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace vcard
