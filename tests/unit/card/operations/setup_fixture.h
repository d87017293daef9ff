// The card setup and input operations on the PC/SC double: a card of a chosen
// profile connected in reader 0, the headless toolkit for their windows, and
// a session key from a "bank server" made here with OpenSSL.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "bank_side.h"
#include "card_operations.h"
#include "card_setup.h"
#include "hex_bytes.h"
#include "tk_headless.h"
#include "page_status.h"

using test_support::page;

namespace setup_test {

inline constexpr const char* kSessionKey = "ATM0123456789ABC";

// The MAC as the bank's server checks it: '0' padding, ECB under the session key.
inline std::string macOf(const std::string& text) { return bank_side::mac(kSessionKey, text); }

}  // namespace setup_test

class SetupTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ui = &tk::headless::install();
    ui->setTimeLimit(600);
    settings = std::make_unique<bank_side::Settings>();
  }
  void TearDown() override {
    tk::headless::uninstall();
    settings.reset();
    CardTest::TearDown();
  }

  // The page hands over the key index and the session key encrypted under
  // the master key it picks (pool characters 1 to 16).
  void giveSessionKey(const std::string& sessionKey = setup_test::kSessionKey) {
    const std::vector<int> indexes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(card_put_nono(bank_side::nonoOf(indexes).c_str()));
    card_put_SessionKey(bank_side::encryptedSessionKey(bank_side::masterKeyOf(indexes), sessionKey).c_str());
  }

  // A card of this profile in reader 0 (in place of the one there), connected, its log cleared.
  void connectWith(const vcard::CardProfile& profile) {
    (void)card_DisconnectCard();
    pcsc_double::removeCard(pcsc_double::kReader0);
    card = std::make_unique<vcard::VirtualCard>(profile);
    connect();
    card->clearLog();
  }
  // The APDUs the card received since connectWith, as hex.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& apdu : card->apduLog()) out.push_back(test_support::hexOf(apdu));
    return out;
  }

  tk::headless::HeadlessBackend* ui = nullptr;
  std::unique_ptr<bank_side::Settings> settings;
};
