// The TAC log: only after a PIN was proved, ten records taken whole, empty
// ones leaving their fields, a failing record ending the read; and the ATM code.
#include <PCSC/pcsclite.h>

#include <cstring>

#include "setup_fixture.h"
#include "page_status.h"

using test_support::page;

namespace {

using test_support::bytesOf;
using test_support::hexOf;

class TacLog : public SetupTest {
 protected:
  // Each field gets its own marker, so a test can tell a field the read left alone from one it
  // wrote, and also see which index was touched.
  void SetUp() override {
    SetupTest::SetUp();
    for (int i = 0; i < 10; ++i) cardContext.TACLog[i].set("EARLIER" + std::to_string(i));
  }
  int64_t read() {
    int64_t status = page(card_ReadTACLog());
    return status;
  }
};

// The card is connected but onceverifypin was not set, and sent() being empty shows that the
// refusal comes even before the SELECT.
TEST_F(TacLog, BeforeAnyVerificationNothingIsSent) {
  connectWith(profileNamed("default"));
  EXPECT_EQ(read(), kStatusPinNotVerified);
  EXPECT_STREQ(cardContext.strError.c_str(), "PIN is not verifyed. (5033)");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(cardContext.TACLog[0], "EARLIER0");
}

TEST_F(TacLog, ReadsTheTenRecordsAsHex) {
  vcard::CardProfile profile = profileNamed("default");  // records 1 to 3 of 20 bytes
  profile.tacLog[9] = std::vector<uint8_t>(127, 0xA5);     // the longest a field takes
  connectWith(profile);
  // Setting the flag by hand takes the place of a PIN check, which is why no VERIFY appears in the
  // expected commands below.
  cardContext.onceverifypin = true;
  EXPECT_EQ(read(), 0);
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
  EXPECT_EQ(cardContext.TACLog[0], "2024042810150025000000000100000000000001");
  EXPECT_EQ(cardContext.TACLog[0].size(), 40u);
  EXPECT_EQ(cardContext.TACLog[2], hexOf(profile.tacLog[2]));
  for (int i = 3; i < 9; ++i) EXPECT_EQ(cardContext.TACLog[i], "EARLIER" + std::to_string(i));  // empty records
  EXPECT_EQ(cardContext.TACLog[9], hexOf(profile.tacLog[9]));
  EXPECT_EQ(cardContext.TACLog[9].size(), 254u);
  // One SELECT and then ten READ RECORDs, numbered 01 to 0A. The empty records 4 to 9 are asked
  // for as well; only their fields stay as they were.
  std::vector<std::string> expected{"00A40200021080"};
  for (int n = 1; n <= 10; ++n) expected.push_back("00B2" + hexOf({static_cast<uint8_t>(n)}) + "0400");
  EXPECT_EQ(sent(), expected);
}

TEST_F(TacLog, AFailingRecordEndsTheReadAndKeepsTheLaterFields) {
  struct Case {
    std::vector<uint8_t> record5;
    bool missing;
    int64_t status;
    const char* message;
  } cases[] = {
      {{}, true, 0x6A83, "Other Error! (6a83)"},
      // A record the field cannot take whole is refused, never cut.
      {std::vector<uint8_t>(128, 0x11), false, static_cast<int32_t>(SCARD_E_INSUFFICIENT_BUFFER),
       "The data buffer for returned data is too small for the returned data. (80100008)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    vcard::CardProfile profile = profileNamed("default");
    profile.tacLog[3] = bytesOf("0102");
    profile.tacLog[4] = c.record5;
    profile.tacLog[5] = bytesOf("0304");
    // Records count from 1 and tacLog from 0, so record 5 of file 1080 is tacLog[4].
    if (c.missing) profile.missingRecords.insert({0x1080, 5});
    connectWith(profile);
    cardContext.onceverifypin = true;
    EXPECT_EQ(read(), c.status);
    EXPECT_STREQ(cardContext.strError.c_str(), c.message);
    EXPECT_EQ(cardContext.TACLog[3], "0102");
    EXPECT_EQ(cardContext.TACLog[4], "EARLIER4");
    EXPECT_EQ(cardContext.TACLog[5], "EARLIER5");
    // The SELECT and records 1 to 5 make six commands. Record 6 holds 0304 on the card but is
    // never requested, so its field keeps EARLIER5.
    EXPECT_EQ(sent().size(), 6u);
  }
}

TEST_F(TacLog, AFailingSelectEndsTheReadAtOnce) {
  connectWith(profileNamed("default"));
  // The profile is swapped only after connecting, so the connection succeeds and the log's own
  // SELECT is the first command to meet 6A 82.
  card->replaceProfile(profileNamed("noapp"));  // its files answer 6A 82
  cardContext.onceverifypin = true;
  EXPECT_EQ(read(), 0x6A82);
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_EQ(cardContext.TACLog[0], "EARLIER0");
}

TEST(AtmCode, AnswersZeroAndTouchesNothing) {
  cardContext.reset();
  cardContext.strError.set("the previous message");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&cardContext);
  const std::vector<unsigned char> before(bytes, bytes + sizeof cardContext);
  for (const char* arg : {"", "x", "1234567890"}) {
    int64_t status = page(card_GetAtmCode(arg, nullptr, "y"));
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(std::memcmp(before.data(), &cardContext, before.size()), 0);
}

}  // namespace
