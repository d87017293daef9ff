// The bank side's checks and their command line: known answers, a check that
// catches a changed value, and every kind of bad input refused with status 2.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bank_checks.h"
#include "bank_commands.h"

namespace {

using nlohmann::json;

// A pool whose character at index i is known: the i-th of a cycle of letters and digits.
std::string testPool() {
  static constexpr char kCycle[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string p;
  for (int i = 0; i < 1000; ++i) p += kCycle[i % 62];
  return p;
}

// Decrypts one block with OpenSSL, apart from the code under test.
std::string decryptBlock(const std::string& key16, const std::vector<uint8_t>& block) {
  std::string out(32, '\0');
  int n = 0, tail = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key16.data()), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, block.data(), static_cast<int>(block.size()));
  EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

std::vector<uint8_t> bytesOf(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

json run(const std::string& command, const json& in, int expectedStatus) {
  const auto r = bank_side::runBankCommand(command, in.dump(), "");
  EXPECT_EQ(r.exitStatus, expectedStatus) << command << " " << in.dump() << " -> " << r.output;
  return json::parse(r.output);
}

TEST(BankChecks, MacIsTheWholeEcbCiphertextOfTheTextPaddedWithZeros) {
  std::string key;
  for (char c = 0; c < 16; ++c) key += c;
  // FIPS-197's AES-128 example block.
  std::string block;
  for (int i = 0; i < 16; ++i) block += static_cast<char>(i * 0x11);
  EXPECT_EQ(bank_side::mac(key, block), "69C4E0D86A7B0430D8CDB78070B4C55A");
  EXPECT_EQ(bank_side::mac(key, ""), "");
  EXPECT_EQ(bank_side::mac(key, std::string(17, 'A')), bank_side::mac(key, std::string(17, 'A') + std::string(15, '0')));
  EXPECT_EQ(bank_side::mac(key, std::string(17, 'A')).size(), 64u);
}

TEST(BankChecks, MasterKeyTakesThePoolCharacterOfEachGroupInOrder) {
  const std::string pool = testPool();
  std::string why;
  const auto key = bank_side::masterKey(pool, "000001089090999500" + std::string(30, '0'), &why);
  ASSERT_TRUE(key) << why;
  const std::string picked{pool[0], pool[1], pool[89], pool[90], pool[999], pool[500]};
  EXPECT_EQ(key->substr(0, 6), picked);
  EXPECT_EQ(key->substr(6), std::string(10, pool[0]));
  for (const std::string& bad : {std::string(47, '1'), std::string(49, '1'), "-01" + std::string(45, '0'), std::string(48, ' ')})
    EXPECT_FALSE(bank_side::masterKey(pool, bad, &why)) << bad;
  EXPECT_FALSE(bank_side::masterKey(pool.substr(1), std::string(48, '0'), &why));
}

TEST(BankChecks, DrawnIndexesAndKeysAreFreshAndWellFormed) {
  const std::string a = bank_side::drawIndex(), b = bank_side::drawIndex();
  EXPECT_EQ(a.size(), 48u);
  EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(a, b);
  const std::string k = bank_side::drawSessionKey("ATM");
  EXPECT_EQ(k.size(), 16u);
  EXPECT_EQ(k.substr(0, 3), "ATM");
  EXPECT_NE(k, bank_side::drawSessionKey("ATM"));
}

TEST(BankCommands, TheWrappedSessionKeyOpensUnderTheMasterKeyOfTheIndex) {
  const std::string pool = testPool();
  const json out = run("session-key", {{"pool", pool}, {"head", "ATM"}}, 0);
  std::string why;
  const auto master = bank_side::masterKey(pool, out["nono"].get<std::string>(), &why);
  ASSERT_TRUE(master) << why;
  EXPECT_EQ(decryptBlock(*master, bytesOf(out["encryptedSessionKey"])), out["sessionKey"].get<std::string>());
  EXPECT_EQ(out["sessionKey"].get<std::string>().substr(0, 3), "ATM");
}

TEST(BankCommands, ChecksNameEachValueThatDoesNotMatch) {
  const std::string key = "ATM0123456789ABC", account = "0050123456789012", tac = "C6653A19877FC459";
  const json login{{"sessionKey", key},
                   {"cardNo", "9A510000001234567890123400000001"},
                   {"accounts", {account}},
                   {"SessionTAC", bank_side::mac(key, "9A510000001234567890123400000001" + account +
                                                          std::string(7 * 16, '0') + key)}};
  EXPECT_EQ(run("check-login", login, 0)["mismatches"], json::array());
  json other = login;
  other["accounts"] = {"0050123456789029"};
  EXPECT_EQ(run("check-login", other, 1)["mismatches"], json::array({"SessionTAC"}));

  const json sealed{{"sessionKey", key},
                    {"AccountNo", account},
                    {"TAC", tac},
                    {"SessionTAC", bank_side::mac(key, key)},
                    {"EncOutAccountNo", bank_side::mac(key, account)},
                    {"EncTAC", bank_side::mac(key, tac)}};
  EXPECT_TRUE(run("check-transaction", sealed, 0)["ok"].get<bool>());
  json changed = sealed;
  changed["AccountNo"] = "0050123456789029";
  changed["TAC"] = "C6653A19877FC458";
  EXPECT_EQ(run("check-transaction", changed, 1)["mismatches"], json::array({"EncOutAccountNo", "EncTAC"}));

  const std::string values = "ATM-APPLY-01&&" + account;
  json apply{{"sessionKey", key}, {"values", values}, {"TAC", bank_side::mac(key, values)}};
  EXPECT_TRUE(run("check-apply", apply, 0)["ok"].get<bool>());
  apply["values"] = "ATM-APPLY-01&" + account;
  EXPECT_EQ(run("check-apply", apply, 1)["mismatches"], json::array({"TAC"}));
}

TEST(BankCommands, BadInputGetsStatusTwoAndSaysWhatIsWrong) {
  const std::string key = "ATM0123456789ABC";
  struct Case {
    const char* command;
    std::string input;
    const char* says;
  };
  const Case cases[] = {
      {"check-login", "not json", "not JSON"},
      {"check-login", "[1,2]", "must be a JSON object"},
      {"draw-key", "{}", "unknown command"},
      {"check-login", R"({"cardNo":"1","SessionTAC":"AB"})", "\"sessionKey\" is missing"},
      {"check-login", R"({"sessionKey":"ATM01","cardNo":"1","SessionTAC":"AB"})", "16 characters, not 5"},
      {"check-login", R"({"sessionKey":7,"cardNo":"1","SessionTAC":"AB"})", "must be a string"},
      {"check-login", R"({"sessionKey":")" + key + R"(","cardNo":"1","SessionTAC":"ab"})", "upper-case hex"},
      {"check-login", R"({"sessionKey":")" + key + R"(","cardNo":"1","SessionTAC":"AB","accounts":"x"})",
       "at most 8"},
      {"check-login", R"({"sessionKey":")" + key + R"(","cardNo":"1","SessionTAC":"AB","accounts":["1"]})",
       "16 characters"},
      {"check-transaction", R"({"sessionKey":")" + key + R"(","AccountNo":"0050123456789012","TAC":"AB"})",
       "\"SessionTAC\" is missing"},
      {"check-transaction",
       R"({"sessionKey":")" + key +
           R"(","AccountNo":"0050123456789012","TAC":"AB","SessionTAC":"AB","EncOutAccountNo":"AB","IccSeqNo":"12"})",
       "8 digits"},
      {"check-apply", R"({"sessionKey":")" + key + R"(","values":"","TAC":"AB"})", "must not be empty"},
      {"session-key", "{}", "no key pool"},
      {"session-key", R"({"pool":"abc","head":"ATM"})", "not 1000"},
      {"session-key", R"({"pool":")" + testPool() + R"(","head":"ATM","nono":"12"})", "48 digits"},
      {"session-key", R"({"pool":")" + testPool() + R"(","head":"AT"})", "3 characters"},
      {"session-key", R"({"pool":")" + testPool() + R"(","head":"ATM","sessionKey":"XYZ0123456789ABC"})",
       "begin with the head"},
      {"session-key", R"({"settings":"/nonexistent/plugin.conf"})", "no valid key_pool"},
  };
  for (const Case& c : cases) {
    const auto r = bank_side::runBankCommand(c.command, c.input, "");
    EXPECT_EQ(r.exitStatus, 2) << c.command << " " << c.input;
    const json out = json::parse(r.output, nullptr, false);
    ASSERT_TRUE(out.is_object()) << r.output;
    EXPECT_NE(out.value("error", "").find(c.says), std::string::npos) << c.input << " -> " << r.output;
  }
}

// The kit's shipped vectors, made by the module against the virtual card,
// pass the bank side's checks, and a changed value fails them.
TEST(BankCommands, TheShippedVectorsPassTheChecks) {
  std::ifstream file(DEVKIT_VECTORS);
  const json v = json::parse(file, nullptr, false);
  ASSERT_TRUE(v.is_object()) << DEVKIT_VECTORS;
  const std::string key = v["inputs"]["sessionKey"];
  json login = v["login"];
  login["sessionKey"] = key;
  EXPECT_TRUE(run("check-login", login, 0)["ok"].get<bool>());
  // Every method that seals, and each reader type.
  std::set<std::string> methods;
  std::set<int> readerTypes;
  for (const json& t : v["transactions"]) {
    methods.insert(t["method"].get<std::string>());
    readerTypes.insert(t["readerType"].get<int>());
  }
  EXPECT_EQ(methods, (std::set<std::string>{"DoInquiryTAC", "DoInquiryTAC2", "DoCheckTAC", "DoTransferTAC",
                                            "DoNBTransferTAC", "GenTransferAccData", "DoPayTaxTAC", "DoPayFeeTAC",
                                            "DoPayMoneyTAC", "DoATMCardSetTAC"}));
  EXPECT_EQ(readerTypes, (std::set<int>{1, 2, 3}));
  for (json t : v["transactions"]) {
    t["sessionKey"] = key;
    EXPECT_TRUE(run("check-transaction", t, 0)["ok"].get<bool>()) << t["method"];
    t["EncTAC"] = v["transactions"][0]["EncTAC"] == t["EncTAC"] ? v["transactions"][1]["EncTAC"] : v["transactions"][0]["EncTAC"];
    EXPECT_EQ(run("check-transaction", t, 1)["mismatches"], json::array({"EncTAC"})) << t["method"];
  }
  json apply = v["apply"];
  apply["sessionKey"] = key;
  EXPECT_TRUE(run("check-apply", apply, 0)["ok"].get<bool>());
  apply["values"] = "B02&0050123456789029";
  EXPECT_FALSE(run("check-apply", apply, 1)["ok"].get<bool>());
  const json wrapped = run("session-key",
                           {{"settings", DEVKIT_SETTINGS}, {"nono", v["inputs"]["nono"]}, {"sessionKey", key}}, 0);
  EXPECT_EQ(wrapped["encryptedSessionKey"], v["inputs"]["encryptedSessionKey"]);
}

}  // namespace
