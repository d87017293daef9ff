// The card setup and input operations on the PC/SC double: a card of a chosen
// profile connected in reader 0, the headless toolkit for their windows, and
// a session key from a "bank server" made here with OpenSSL.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../card/card_fixture.h"
#include "bank_side.h"
#include "card_operations.h"
#include "card_setup.h"
#include "hex_bytes.h"
#include "settings.h"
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
    settings.key_pool = pool();
    settings.session_key_head = "ATM";
    useSettings(&settings);
  }
  void TearDown() override {
    tk::headless::uninstall();
    useSettings(nullptr);
    CardTest::TearDown();
  }

  static std::string pool() {
    std::string p;
    const std::string letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (std::size_t i = 0; i < 1000; ++i) p += letters[(i * 11 + i / 62) % letters.size()];
    return p;
  }
  // The page hands over the key index and the session key encrypted under
  // the master key it picks (pool characters 1 to 16).
  void giveSessionKey(const std::string& sessionKey = setup_test::kSessionKey) {
    ASSERT_TRUE(card_put_nono("001002003004005006007008009010011012013014015016"));
    const std::string master = pool().substr(1, 16);
    card_put_SessionKey(test_support::hexOf(bank_side::aesEcb(master, sessionKey)).c_str());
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
  Settings settings;
};
