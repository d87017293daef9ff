// A bank page's card session, driven where the page meets the module: the
// MainFun vectors, and for the few methods MainFun lacks the method table's
// own row. The virtual card sits in a vpcd reader of the real pcscd; the
// windows are headless, the customer on their virtual clock. Run under
// devkit/services/with-pcscd.sh.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bank_side.h"
#include "card_context.h"
#include "main_fun.h"
#include "method_runner.h"
#include "method_table.h"
#include "settings.h"
#include "testsupport.h"
#include "tk_headless.h"

namespace page_test {

using vcard::testsupport::kReader0;
using vcard::testsupport::TestCard;

inline const char* const kPin = "1234";  // the default card's PIN
inline const char* const kSuccess = "Command successful. (0)";

// One call as the page makes it: "mth NAME ARGS...", "get NAME" or
// "set NAME VALUE". A method MainFun does not know runs through its row
// in the method table, by its page name. The answer as MainFun writes it.
inline std::string page(std::vector<std::string> words) {
  if (words.size() >= 2 && words[0] == "mth" && !np::findVectorMethod(words[1].c_str())) {
    for (const auto& row : kMethods) {
      if (!row.page || words[1] != row.page) continue;
      std::vector<char*> args;
      for (std::size_t i = 2; i < words.size(); ++i) args.push_back(words[i].data());
      return std::to_string(np::runMethod(row.run, args.data()));
    }
    return "<no such method>";
  }
  words.emplace_back();  // MainFun's closing entry
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  char out[kMainFunOutputSize] = {};
  MainFun(argv.data(), static_cast<int>(argv.size()), out);
  return std::string(out, strnlen(out, sizeof out));
}
inline std::string get(const std::string& name) { return page({"get", name}); }

// The bank's settings (its key pool and session-key head), handed to the
// module for as long as this lives.
class BankSettings {
 public:
  static constexpr const char* kHead = "KEL";
  BankSettings() {
    values_.allow_domain = "bank.example";
    values_.key_pool = bank_side::pool();
    values_.session_key_head = kHead;
    conf::useSettings(&values_);
  }
  ~BankSettings() { conf::useSettings(nullptr); }
  BankSettings(const BankSettings&) = delete;
  BankSettings& operator=(const BankSettings&) = delete;

  // A session key the bank handed out: the page sets nono and SessionKey.
  static void handOutSessionKey() {
    const int indexes[16] = {5, 990, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
    const bank_side::Session s = bank_side::makeSession(indexes, kHead, "PAGE-SESSION1");
    page({"set", "nono", s.nono});
    page({"set", "SessionKey", s.encryptedKey});
  }

 private:
  conf::Settings values_;
};

// The page's session: the module's context established, the reader named,
// the default card connected and read.
class PageSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vcard::testsupport::readerListed(kReader0))
      GTEST_SKIP() << "no pcscd with the reader \"" << kReader0 << "\": run under devkit/services/with-pcscd.sh";
    settings = std::make_unique<BankSettings>();
    cardContext.reset();
    freshWindows();
    card = std::make_unique<TestCard>("default", vpcdPort);
    ASSERT_TRUE(card->insert());
    ASSERT_EQ(page({"mth", "ConnectDriver"}), "0") << get("ErrorInfo");
    page({"set", "ReaderName", kReader0});
    ASSERT_EQ(page({"mth", "ConnectCard"}), "0") << get("ErrorInfo");
    ASSERT_EQ(page({"mth", "ReadBasicData"}), "0") << get("ErrorInfo");
  }

  void TearDown() override {
    if (card) {
      page({"mth", "DisconnectCard"});
      page({"mth", "DisconnectDriver"});
    }
    tk::headless::uninstall();
    card.reset();
    settings.reset();
  }

  // A new headless toolkit with its clock at 0: nothing scripted for an
  // earlier call is left to fire in the next.
  void freshWindows() {
    ui = &tk::headless::install();
    ui->setTimeLimit(600);
  }

  // The card's commands since the last clearLog.
  std::size_t commandsSent() const { return card->card().apduLog().size(); }

  uint16_t vpcdPort = vcard::kVpcdPort0;  // where the card's reader listens
  std::unique_ptr<BankSettings> settings;
  std::unique_ptr<TestCard> card;
  tk::headless::HeadlessBackend* ui = nullptr;
};

}  // namespace page_test
