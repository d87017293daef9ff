/*
 * Checks how the session key reaches the card operations and what is computed with it. The nono
 * picks the characters of the master key from the pool in the settings, and the encrypted session
 * key is then stored. card_calcSessionKey decrypts and checks it, handing back a cipher ready for
 * card_SelfMAC. The login TAC runs that whole path over the card's data, so a nono must be
 * accepted before the session key can pass. Expected keys and MACs come from the bank_side
 * helpers, not from the code under test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "Rijndael.h"
#include "bank_side.h"
#include "browser_memory.h"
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
  EXPECT_EQ(page(card_calcSessionKey(&sessionCipher)), 0);
  EXPECT_EQ(cardContext.SessionKey, sessionKey);
  // The step hands back the session key's schedule for the MAC.
  char* mac = card_SelfMAC(sessionCipher, "0123456789ABCDEF");
  EXPECT_EQ(std::string(mac), macByOpenSsl(sessionKey, "0123456789ABCDEF"));
  // The MAC text belongs to the caller, who must release it with the browser's allocator.
  NPN_MemFree(mac);
}

// A length other than 32 hex digits gives 5043, tried with 31, 33 and none. A wrong head, or a key
// encrypted under another master key, gives 5034. The last case has the right head but a zero byte
// after ten characters, so its text is too short and gives 5043.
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
    // Starts with a working key, so the HasKey check proves that the step cleared it, not merely
    // that it set none.
    CRijndael sessionCipher(sessionKey.c_str(), sessionKey.c_str());
    EXPECT_EQ(page(card_calcSessionKey(&sessionCipher)), c.code) << c.encrypted;
    EXPECT_FALSE(sessionCipher.HasKey());  // no MAC can follow a refused key
  }
  EXPECT_EQ(cardContext.SessionKey, "ATM0123456");  // the short text of the last case
}

TEST_F(SessionKey, NonoRules) {
  ASSERT_TRUE(card_put_nono(nonoOf(indexes).c_str()));
  const std::string before = std::string(cardContext.ATM_MasterKey.view());
  // One digit more than sixteen groups of three, which make 48.
  EXPECT_FALSE(card_put_nono(std::string(49, '1').c_str()));
  EXPECT_FALSE(card_put_nono("-01002003004005006007008009010011012013014015016"));
  EXPECT_FALSE(card_put_nono("001002003004005006007008009010011012013014015-16"));
  EXPECT_FALSE(card_put_nono(nullptr));
  // Refused input, null included, leaves the accepted master key in place.
  EXPECT_EQ(cardContext.ATM_MasterKey, before);

  // A short nono is accepted: the first group picks position 123, and the fifteen absent groups
  // count as 0.
  ASSERT_TRUE(card_put_nono("123"));
  EXPECT_EQ(cardContext.ATM_MasterKey, pool()[123] + std::string(15, pool()[0]));
  ASSERT_TRUE(card_put_nono("12"));  // a group cut by the end is read from the digits it has
  EXPECT_EQ(cardContext.ATM_MasterKey.view()[0], pool()[12]);
}

TEST_F(SessionKey, WithoutKeyMaterialTheStepRefuses) {
  // These settings name no key pool, so there is nothing to build a master key from.
  useSettings("allow_domain = bank.example\n");
  EXPECT_FALSE(card_put_nono(nonoOf(indexes).c_str()));
  CRijndael sessionCipher;
  EXPECT_EQ(page(card_calcSessionKey(&sessionCipher)), 5034);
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
  // Seventeen characters pad to two blocks, 32 bytes or 64 hex digits, while sixteen get no extra
  // block. Empty text gives an empty string, not null. The longest text allowed is 10224
  // characters, 639 whole blocks; one more returns null, as does a cipher without a key.
  for (const auto& c : cases) {
    char* mac = card_SelfMAC(cipher, c.text.c_str());
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(std::string(mac).size(), c.hexLength);
    EXPECT_EQ(std::string(mac), macByOpenSsl(key, c.text));
    NPN_MemFree(mac);
  }
  EXPECT_EQ(card_SelfMAC(cipher, std::string(10225, 'y').c_str()), nullptr);
  CRijndael none;
  EXPECT_EQ(card_SelfMAC(none, "0123456789ABCDEF"), nullptr);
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
