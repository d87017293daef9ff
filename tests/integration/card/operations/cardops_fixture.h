// The card operations as a customer meets them: the virtual card in a vpcd
// reader of the real pcscd, the dialogs on the headless toolkit, and the
// customer (pulling the card, putting it back, pressing buttons, working on
// the PIN pad) scripted on the one virtual clock that also carries the
// confirmation loop's one-second waits. pcscd itself runs on real time: a
// card pulled at virtual time t is out once pcscd has seen it go, before the
// dialog's tick at t looks. Run under devkit/services/with-pcscd.sh.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bank_side.h"
#include "transaction_inputs.h"
#include "card_access.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_properties.h"
#include "expected_apdus.h"
#include "hex_bytes.h"
#include "sealed_results.h"
#include "settings.h"
#include "testsupport.h"
#include "tk_headless.h"
#include "virtual_card.h"
#include "page_status.h"

using test_support::page;

namespace cardops_test {

using test_support::hexOf;
using vcard::PadStep;
using vcard::testsupport::kReader0;
using vcard::testsupport::TestCard;

inline const char* const kHead = "KEL";
inline const char* const kPin = "1234";  // the default card's PIN

using test_support::kSelectAid;
using test_support::kVerifyOnPad;
using test_support::tacCommand;
using test_support::verifyWithPin;
using test_support::operator+;

using test_support::TransferInputs;

class CardOpsThroughPcscd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    settings_.allow_domain = "bank.example";
    settings_.key_pool = bank_side::pool();
    settings_.session_key_head = kHead;
  }

  void SetUp() override {
    if (!vcard::testsupport::readerListed(kReader0))
      GTEST_SKIP() << "no pcscd with the reader \"" << kReader0 << "\": run under devkit/services/with-pcscd.sh";
    conf::useSettings(&settings_);
    cardContext.reset();
    ui = &tk::headless::install();
    ui->setTimeLimit(120);
    card = std::make_unique<TestCard>("default");
    ASSERT_TRUE(card->insert());
    int64_t status = page(card_ConnectDriver());
    ASSERT_EQ(status, 0) << cardContext.strError.c_str();
    cardContext.ReaderName.set(kReader0);
    status = page(card_ConnectCard());
    ASSERT_EQ(status, 0) << cardContext.strError.c_str();
    // What card_ReadBasicData sends, to find it in the sequences.
    card->card().clearLog();
    status = page(card_ReadBasicData());
    ASSERT_EQ(status, 0) << cardContext.strError.c_str();
    reads = log();
    card->card().clearLog();

    const int indexes[16] = {5, 990, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
    session = bank_side::makeSession(indexes, kHead, "CARDOPS-TEST1");
    card_put_nono(session.nono.c_str());
    card_put_SessionKey(session.encryptedKey.c_str());
    setInputs(inputs);
    test_support::setEarlierResults();
  }

  void TearDown() override {
    (void)card_DisconnectCard();
    (void)card_DisconnectDriver();
    tk::headless::uninstall();
    card.reset();
    conf::useSettings(nullptr);
  }

  static void setInputs(const TransferInputs& in) { test_support::setInputs(in); }

  void setReaderType(const char* type) {
    int64_t status = 0;  // as the dispatcher starts it: an accepted type leaves it alone
    status = page(card_SetReaderType(type));
    ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  }

  // The customer at the PIN pad: types pin, then answers the reader's
  // confirmation (after a moment each, in real time: the exchange waits).
  void padCustomer(const std::string& pin, vcard::PinPad::Answer answer = vcard::PinPad::Answer::Confirm,
                   vcard::PinPad::Outcome outcome = vcard::PinPad::Outcome::Typed) {
    vcard::PinPad pad;
    pad.outcome = outcome;
    pad.typedPin = pin;
    pad.delay = std::chrono::milliseconds(50);
    pad.confirmation = answer;
    pad.confirmDelay = std::chrono::milliseconds(50);
    card->card().setPinPad(pad);
  }

  // The customer with an ordinary reader, at virtual times: the card out, and
  // back in (as another card when `other` is given).
  void pullOutAt(double t) {
    ui->at(t, [this] { EXPECT_TRUE(card->remove()) << "pcscd did not see the card go"; });
  }
  void putBackAt(double t, std::optional<vcard::CardProfile> other = std::nullopt) {
    ui->at(t, [this, other] {
      if (other) card->card().replaceProfile(*other);
      EXPECT_TRUE(card->insert()) << "pcscd did not see the card come back";
    });
  }
  // Out at 3, back at 5, the confirm button (enabled by the tick at 5) at 7.
  void cardOutAndBackThenPress(const std::string& confirmTitle,
                               std::optional<vcard::CardProfile> other = std::nullopt) {
    pullOutAt(3);
    putBackAt(5, std::move(other));
    ui->pressButton(7, confirmTitle);
  }

  // The card's commands since the last clearLog, as hex text.
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    for (const auto& apdu : card->card().apduLog()) out.push_back(hexOf(apdu));
    return out;
  }
  double now() const { return ui->clock().now(); }

  // The results the bank's side expects of the card in the reader, this
  // session and the inputs' account.
  void expectSealedResults(const std::string& data, uint32_t seqNo) const {
    test_support::expectSealedResults(
        {data, seqNo, card->card().profile().tacKey, session.sessionKey, inputs.AccountNo});
  }
  void expectEarlierResults() const {
    EXPECT_EQ(test_support::changedEarlierResults(), "");
  }

  std::unique_ptr<TestCard> card;
  tk::headless::HeadlessBackend* ui = nullptr;
  std::vector<std::string> reads;  // the commands of card_ReadBasicData
  bank_side::Session session;
  TransferInputs inputs;

 private:
  static inline conf::Settings settings_;
};

}  // namespace cardops_test
