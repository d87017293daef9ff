/*
 * Follows a session key from the page to the MACs made with it: a text of three-digit indexes
 * picks the master key out of the configured pool, the encrypted session key is recovered under it
 * and checked, and the result becomes the key of card_SelfMAC and the login TAC. Expected values
 * come from OpenSSL. The operations share cardContext, so the index text has to be given before a
 * session key can be calculated. The fixture supplies the pool and the key's head through a
 * settings file named in an environment variable, and reloads after every change.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../card/card_fixture.h"
#include "browser_memory.h"
#include "card_operations.h"
#include "hex_bytes.h"
#include "Rijndael.h"
#include "settings.h"

namespace {

using test_support::hexOf;

// AES-128-ECB without padding, by OpenSSL: the independent reference.
std::vector<uint8_t> aesEcb(const std::string& key, const std::string& data) {
  // One spare block, as OpenSSL asks of an output buffer for EVP_EncryptUpdate.
  std::vector<uint8_t> out(data.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t*>(key.data()), nullptr);
  // Without this OpenSSL would add a block of padding, and 16 bytes would come out as 32. In
  // return the data must be whole blocks.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out.data(), &n, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(n + m));
  return out;
}

// Pads with the character '0', not with zero bytes: 17 characters grow to 32 and give 64 hex
// digits. Empty text and whole blocks are left as they are.
std::string macByOpenSsl(const std::string& key, std::string text) {
  if (text.size() % 16) text.append(16 - text.size() % 16, '0');
  return hexOf(aesEcb(key, text));
}

class SessionKey : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    useSettings(std::string("key_pool = ") + pool() + "\nsession_key_head = ATM\nallow_domain = bank.example\n");
  }
  void TearDown() override {
    // Unsetting the variable does not touch settings already loaded, so the reload must follow it
    // or the next test would inherit this pool.
    unsetenv("KELWEBATM_CONFIG");
    card_reload_settings();
    CardTest::TearDown();
  }
  void useSettings(const std::string& text) {
    // One file per process: ctest runs the cases side by side.
    const std::string path = ::testing::TempDir() + "session_key_test." + std::to_string(::getpid()) + ".conf";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // reload reads it.
    std::ofstream(path) << text;
    setenv("KELWEBATM_CONFIG", path.c_str(), 1);
    card_reload_settings();
  }
  static std::string pool() {
    std::string p;
    // The i / 26 term shifts each run of 26 letters. Since 7 * 26 is a multiple of 26, the pool
    // would otherwise repeat: index 0 gives 'A', index 26 gives 'B'.
    for (int i = 0; i < 1000; ++i) p += static_cast<char>('A' + (i * 7 + i / 26) % 26);
    return p;
  }
  // The master key that a nono of these sixteen indexes picks.
  static std::string masterKeyOf(const std::vector<int>& indexes) {
    std::string key;
    for (int i : indexes) key += pool()[static_cast<std::size_t>(i)];
    return key;
  }
  static std::string nonoOf(const std::vector<int>& indexes) {
    std::string text;
    // Three digits and the terminating zero. Index 1 becomes "001", so sixteen indexes make 48
    // digits.
    char group[4];
    for (int i : indexes) {
      std::snprintf(group, sizeof group, "%03d", i);
      text += group;
    }
    return text;
  }
  // The server's side: the session key encrypted under the master key.
  static std::string encryptedSessionKey(const std::string& master, const std::string& sessionKey) {
    return hexOf(aesEcb(master, sessionKey));
  }

  // Includes 0 and 999, the two ends of the pool.
  const std::vector<int> indexes{1, 22, 333, 444, 555, 666, 777, 888, 999, 0, 10, 20, 30, 40, 50, 60};
  // Exactly one AES block, starting with the configured head.
  const std::string sessionKey = "ATM0123456789ABC";
};

TEST_F(SessionKey, AcceptsAKeyFromTheServerAndMakesItCurrent) {
  ASSERT_TRUE(card_put_nono(nonoOf(indexes).c_str()));
  EXPECT_EQ(cardContext.ATM_MasterKey, masterKeyOf(indexes));
  card_put_SessionKey(encryptedSessionKey(masterKeyOf(indexes), sessionKey).c_str());
  EXPECT_EQ(card_calcSessionKey(), 0);
  EXPECT_EQ(cardContext.SessionKey, sessionKey);
  // The session key is now the cipher key of the MAC.
  char* mac = card_SelfMAC("0123456789ABCDEF");
  EXPECT_EQ(std::string(mac), macByOpenSsl(sessionKey, "0123456789ABCDEF"));
  // The MAC's buffer belongs to the caller and is released with NPN_MemFree.
  NPN_MemFree(mac);
}

// Wrong lengths of 31, 33 and 0 hex digits give 5043. A plaintext without the head gives 5034,
// whether the head itself is wrong or another master key was used. A zero byte inside the key
// gives 5043; that case passes the length 16 explicitly, or the string would end at the zero.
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
      {encryptedSessionKey(masterKeyOf({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}), sessionKey), 5034},
      {encryptedSessionKey(master, std::string("ATM0123456\0BCDEF", 16)), 5043},
  };
  // The order matters: the check after the loop relies on the case with the zero byte being last.
  for (const auto& c : cases) {
    card_put_SessionKey(c.encrypted.c_str());
    EXPECT_EQ(card_calcSessionKey(), c.code) << c.encrypted;
  }
  EXPECT_EQ(cardContext.SessionKey, "ATM0123456");  // the short text of the last case
}

TEST_F(SessionKey, NonoRules) {
  ASSERT_TRUE(card_put_nono(nonoOf(indexes).c_str()));
  // A copy, because a view would follow later changes of the context.
  const std::string before = std::string(cardContext.ATM_MasterKey.view());
  // One digit more than sixteen groups of three.
  EXPECT_FALSE(card_put_nono(std::string(49, '1').c_str()));
  EXPECT_FALSE(card_put_nono("-01002003004005006007008009010011012013014015016"));
  EXPECT_FALSE(card_put_nono("001002003004005006007008009010011012013014015-16"));
  EXPECT_FALSE(card_put_nono(nullptr));
  EXPECT_EQ(cardContext.ATM_MasterKey, before);

  ASSERT_TRUE(card_put_nono("123"));
  // Groups that are missing count as index 0, so "123" gives one chosen character and fifteen
  // times the pool's first.
  EXPECT_EQ(cardContext.ATM_MasterKey, pool()[123] + std::string(15, pool()[0]));
  ASSERT_TRUE(card_put_nono("12"));  // a group cut by the end is read from the digits it has
  EXPECT_EQ(cardContext.ATM_MasterKey.view()[0], pool()[12]);
}

TEST_F(SessionKey, WithoutKeyMaterialTheStepRefuses) {
  useSettings("allow_domain = bank.example\n");
  EXPECT_FALSE(card_put_nono(nonoOf(indexes).c_str()));
  EXPECT_EQ(card_calcSessionKey(), 5034);
  // A start value that is neither success nor the expected code shows that the call wrote the
  // status.
  int64_t status = -1;
  card_DoLoginTAC(&status);
  EXPECT_EQ(status, 5034);
  EXPECT_STREQ(cardContext.strError.c_str(), "Web Server is not Bank's (check 'ATM'). (5034)");
}

TEST(SelfMac, PadsToWholeBlocksAndReturnsTheWholeCiphertext) {
  const std::string key = "0123456789abcdef";
  // Keys the cipher directly, with no settings or session key involved; card_SelfMAC uses the key
  // made here.
  MakeKey(key.c_str(), "0000000000000000", 16, 16);
  struct Case {
    std::string text;
    std::size_t hexLength;
  } cases[] = {{"", 0}, {std::string(16, 'x'), 32}, {std::string(17, 'x'), 64}, {std::string(10224, 'y'), 20448}};
  for (const auto& c : cases) {
    char* mac = card_SelfMAC(c.text.c_str());
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(std::string(mac).size(), c.hexLength);
    EXPECT_EQ(std::string(mac), macByOpenSsl(key, c.text));
    NPN_MemFree(mac);
  }
  // 10224 characters, or 639 blocks, is the longest text accepted; one more gives null.
  EXPECT_EQ(card_SelfMAC(std::string(10225, 'y').c_str()), nullptr);
}

TEST_F(SessionKey, LoginTacIsTheMacOfCardNumberAccountsAndSessionKey) {
  connect();
  card_put_nono(nonoOf(indexes).c_str());
  card_put_SessionKey(encryptedSessionKey(masterKeyOf(indexes), sessionKey).c_str());
  int64_t status = -1;
  // Calculates the session key itself, so card_calcSessionKey need not be called first.
  card_DoLoginTAC(&status);
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
  std::string text = std::string(cardContext.CardNo.view());
  for (const auto& a : cardContext.AccountNo) text += std::string(a.view());
  text += sessionKey;
  // 176 bytes are eleven whole blocks, so nothing is padded and the TAC has 352 hex digits.
  ASSERT_EQ(text.size(), 176u);
  EXPECT_EQ(std::string(cardContext.SessionTAC.view()), macByOpenSsl(sessionKey, text));
  EXPECT_EQ(cardContext.SessionTAC.size(), 352u);

  const std::string first(cardContext.SessionTAC.view());
  // The same input must give the same TAC, so nothing may carry over from the first call.
  card_DoLoginTAC(&status);
  EXPECT_EQ(std::string(cardContext.SessionTAC.view()), first);

  // A failed login TAC leaves the previous one.
  card_put_SessionKey("00");
  card_DoLoginTAC(&status);
  EXPECT_EQ(status, 5043);
  EXPECT_EQ(std::string(cardContext.SessionTAC.view()), first);
}

}  // namespace
