#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "Rijndael.h"
#include "bank_side.h"
#include "card_operations.h"
#include "page_status.h"

using test_support::page;

namespace {

using bank_side::encryptedSessionKey;
using bank_side::masterKeyOf;
using bank_side::nonoOf;
using bank_side::pool;

std::string macByOpenSsl(const std::string& key, const std::string& text) { return bank_side::mac(key, text); }

class SessionKey : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // Made after the base fixture is up and dropped in TearDown before the base is taken down, so
    // the settings never outlive it.
    settings = std::make_unique<bank_side::Settings>();
  }
  void TearDown() override {
    settings.reset();
    CardTest::TearDown();
  }
  void useSettings(const std::string& text) { settings->use(text); }

  std::unique_ptr<bank_side::Settings> settings;
  // Sixteen pool positions, one for each master key character, including both ends of what three
  // digits can say, 0 and 999.
  const std::vector<int> indexes{1, 22, 333, 444, 555, 666, 777, 888, 999, 0, 10, 20, 30, 40, 50, 60};
  const std::string sessionKey = "ATM0123456789ABC";
};

TEST_F(SessionKey, AcceptsAKeyFromTheServerAndMakesItCurrent) {
  ASSERT_TRUE(card_put_nono(nonoOf(indexes).c_str()));
  EXPECT_EQ(cardContext.ATM_MasterKey, masterKeyOf(indexes));
  card_put_SessionKey(encryptedSessionKey(masterKeyOf(indexes), sessionKey).c_str());
  CRijndael sessionCipher;
  EXPECT_EQ(page(mac::sessionKey(&sessionCipher)), 0);
  EXPECT_EQ(cardContext.SessionKey, sessionKey);
  // The step hands back the session key's schedule for the MAC.
  EXPECT_EQ(mac::selfMac(sessionCipher, "0123456789ABCDEF"), macByOpenSsl(sessionKey, "0123456789ABCDEF"));
}

TEST_F(SessionKey, RefusesBadKeys) {
  card_put_nono(nonoOf(indexes).c_str());
  const std::string master = masterKeyOf(indexes);
  const std::string good = encryptedSessionKey(master, sessionKey);
  struct Case {
    std::string encrypted;
    int64_t code;
  } cases[] = {
      {good.substr(0, 31), 5043},
      {good + "0", 5043},
      {"", 5043},
      {encryptedSessionKey(master, "XTM0123456789ABC"), 5034},
      {encryptedSessionKey(masterKeyOf(std::vector<int>(16, 5)), sessionKey), 5034},
      {encryptedSessionKey(master, std::string("ATM0123456\0BCDEF", 16)), 5043},
  };
  for (const auto& c : cases) {
    card_put_SessionKey(c.encrypted.c_str());
    CRijndael sessionCipher(sessionKey.c_str(), sessionKey.c_str());
    EXPECT_EQ(page(mac::sessionKey(&sessionCipher)), c.code) << c.encrypted;
    EXPECT_FALSE(sessionCipher.HasKey());  // no MAC can follow a refused key
  }
  EXPECT_EQ(cardContext.SessionKey, "ATM0123456");  // the short text of the last case
}

TEST_F(SessionKey, NonoSetsAKeyOnlyForFortyEightDigitsOfTwelveDistinctPositions) {
  std::vector<int> twelve = indexes;  // positions 12 to 15 repeat earlier ones
  for (int i = 12; i < 16; ++i) twelve[static_cast<std::size_t>(i)] = indexes[static_cast<std::size_t>(i - 12)];
  std::vector<int> eleven = twelve;
  eleven[11] = indexes[0];
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {nonoOf(indexes), true},
      {nonoOf(twelve), true},
      {nonoOf(eleven), false},
      {std::string(48, '0'), false},
      {"027", false},  // short texts no longer read the rest as position 0
      {nonoOf(indexes).substr(0, 47), false},
      {nonoOf(indexes) + "1", false},
      {std::string(49, '1'), false},
      {" " + nonoOf(indexes).substr(1), false},
      {"+" + nonoOf(indexes).substr(1), false},
      {"-01002003004005006007008009010011012013014015016", false},
      {nonoOf(indexes).substr(0, 45) + "\xd9\xa1" + "7", false},  // a non-ASCII digit
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(card_put_nono(nonoOf(indexes).c_str()));  // a key from before
    EXPECT_EQ(card_put_nono(c.text.c_str()), c.accepted) << c.text;
    if (c.accepted)
      EXPECT_EQ(cardContext.ATM_MasterKey.size(), 16u) << c.text;
    else
      EXPECT_EQ(cardContext.ATM_MasterKey.size(), 0u) << c.text;  // as a page that never sent one
  }
  ASSERT_TRUE(card_put_nono(nonoOf(twelve).c_str()));
  EXPECT_EQ(cardContext.ATM_MasterKey, masterKeyOf(twelve));
  EXPECT_FALSE(card_put_nono(nullptr));
  EXPECT_EQ(cardContext.ATM_MasterKey.size(), 0u);
}

// A page that names one position sixteen times (or one position and the
// rest left to position 0) and tries each printable character as that key
// learns nothing: every guess answers 5034, before any card command.
TEST_F(SessionKey, GuessingAPoolCharacterFindsNoOracle) {
  connect();
  const std::string all = pool();
  const std::string target = "027";
  struct Probe {
    std::string nono;
    std::string (*keyFor)(char guess, const std::string& pool);
  } probes[] = {
      {[&] {
         std::string t;
         for (int i = 0; i < 16; ++i) t += target;
         return t;
       }(),
       [](char guess, const std::string&) { return std::string(16, guess); }},
      {target, [](char guess, const std::string& p) { return guess + std::string(15, p[0]); }},
  };
  for (const auto& probe : probes) {
    int answered[2] = {};  // 5034, anything else
    for (char guess = ' '; guess <= '~'; ++guess) {
      card_put_nono(probe.nono.c_str());
      card_put_SessionKey(encryptedSessionKey(probe.keyFor(guess, all), sessionKey).c_str());
      card->clearLog();
      const int64_t status = page(card_DoLoginTAC());
      ++answered[status == 5034 ? 0 : 1];
      EXPECT_TRUE(card->apduLog().empty()) << guess;
    }
    EXPECT_EQ(answered[0], 95) << probe.nono;
    EXPECT_EQ(answered[1], 0) << probe.nono;
  }
}

TEST_F(SessionKey, WithoutKeyMaterialTheStepRefuses) {
  useSettings("allow_domain = bank.example\n");
  EXPECT_FALSE(card_put_nono(nonoOf(indexes).c_str()));
  CRijndael sessionCipher;
  EXPECT_EQ(page(mac::sessionKey(&sessionCipher)), 5034);
  int64_t status = page(card_DoLoginTAC());
  EXPECT_EQ(status, 5034);
  EXPECT_STREQ(cardContext.strError.c_str(), "Web Server is not Bank's (check 'ATM'). (5034)");
}

TEST(SelfMac, PadsToWholeBlocksAndReturnsTheWholeCiphertext) {
  const std::string key = "0123456789abcdef";
  CRijndael cipher(key.c_str(), "0000000000000000", 16, 16);
  struct Case {
    std::string text;
    std::size_t hexLength;
  } cases[] = {{"", 0}, {std::string(16, 'x'), 32}, {std::string(17, 'x'), 64}, {std::string(10224, 'y'), 20448}};
  for (const auto& c : cases) {
    const std::optional<std::string> mac = mac::selfMac(cipher, c.text.c_str());
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->size(), c.hexLength);
    EXPECT_EQ(*mac, macByOpenSsl(key, c.text));
  }
  EXPECT_EQ(mac::selfMac(cipher, std::string(10225, 'y').c_str()), std::nullopt);
  CRijndael none;
  EXPECT_EQ(mac::selfMac(none, "0123456789ABCDEF"), std::nullopt);
}

TEST_F(SessionKey, LoginTacIsTheMacOfCardNumberAccountsAndSessionKey) {
  connect();
  card_put_nono(nonoOf(indexes).c_str());
  card_put_SessionKey(encryptedSessionKey(masterKeyOf(indexes), sessionKey).c_str());
  int64_t status = page(card_DoLoginTAC());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
  std::string text = std::string(cardContext.CardNo.view());
  for (const auto& a : cardContext.AccountNo) text += std::string(a.view());
  text += sessionKey;
  // The 16 characters of the session key leave 160 for the card number and accounts. The total is
  // eleven whole blocks, so the TAC has 352 hex digits.
  ASSERT_EQ(text.size(), 176u);
  EXPECT_EQ(std::string(cardContext.SessionTAC.view()), macByOpenSsl(sessionKey, text));
  EXPECT_EQ(cardContext.SessionTAC.size(), 352u);

  const std::string first(cardContext.SessionTAC.view());
  status = page(card_DoLoginTAC());
  // The same card and key give the same TAC again, since nothing in the text changes between
  // logins.
  EXPECT_EQ(std::string(cardContext.SessionTAC.view()), first);

  // A failed login TAC leaves the previous one.
  card_put_SessionKey("00");
  status = page(card_DoLoginTAC());
  EXPECT_EQ(status, 5043);
  EXPECT_EQ(std::string(cardContext.SessionTAC.view()), first);
}

}  // namespace
