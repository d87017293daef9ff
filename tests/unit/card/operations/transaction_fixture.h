// The transactions on the PC/SC double: the default virtual card connected in
// reader 0, a session from the bank's side, the inputs of a valid transfer,
// the results of an earlier transaction, and the headless toolkit on the
// virtual clock that also carries the confirmation loop's one-second waits.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "bank_side.h"
#include "card_operations.h"
#include "card_pin.h"
#include "card_properties.h"
#include "card_transactions.h"
#include "expected_apdus.h"
#include "hex_bytes.h"
#include "sealed_results.h"
#include "tk_headless.h"
#include "transaction_inputs.h"
#include "page_status.h"

using test_support::page;

namespace txn_test {

using test_support::hexOf;
using Operation = std::function<CardOutcome(const char*)>;

inline const char* const kPin = "1234";  // the default card's PIN
inline const char* const kOk = "Command successful. (0)";

using test_support::kSelectAid;
using test_support::kVerifyOnPad;
using test_support::tacCommand;
using test_support::verifyWithBlock;
using test_support::verifyWithPin;
using test_support::operator+;

class TransactionTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    settings = std::make_unique<bank_side::Settings>();
    ui = &tk::headless::install();
    ui->setTimeLimit(600);
    connect();
    // What card_ReadBasicData sends, to find it in the sequences.
    card->clearLog();
    int64_t status = page(card_ReadBasicData());
    ASSERT_EQ(status, 0);
    for (const auto& apdu : card->apduLog()) reads.push_back(hexOf(apdu));
    card->clearLog();

    card_put_nono(bank_side::nonoOf(indexes).c_str());
    card_put_SessionKey(bank_side::encryptedSessionKey(bank_side::masterKeyOf(indexes), sessionKey).c_str());
    inputs.amount = "1234567";
    inputs.ServerDateTime = "20240131235959";
    inputs.InBankNo = "12300000";
    inputs.InAccountNo = "9999999999999999";
    test_support::setInputs(inputs);
    // Results of an earlier transaction, which a failure must leave alone.
    test_support::setEarlierResults();
  }
  void TearDown() override {
    tk::headless::uninstall();
    settings.reset();
    CardTest::TearDown();
  }

  void setReaderType(int type) { cardContext.ReaderType = type; }

  // The customer at a PIN pad: types pin, then answers the reader's confirmation.
  void padCustomer(const std::string& pin, vcard::PinPad::Answer answer = vcard::PinPad::Answer::Confirm,
                   vcard::PinPad::Outcome outcome = vcard::PinPad::Outcome::Typed) {
    vcard::PinPad pad;
    pad.typedPin = pin;
    pad.outcome = outcome;
    pad.confirmation = answer;
    card->setPinPad(pad);
  }
  // The customer at an ordinary reader: the card out at 3, back at 5 (the
  // tick at 5 enables confirm), confirm pressed at 7.
  void outBackAndPress(const char* confirmTitle, vcard::VirtualCard* cardBack = nullptr) {
    ui->at(3, [] { pcsc_double::removeCard(pcsc_double::kReader0); });
    ui->at(5, [this, cardBack] { insert(cardBack ? cardBack : card.get()); });
    ui->pressButton(7, confirmTitle);
  }

  // The card's commands since the set-up, as hex.
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    for (const auto& apdu : card->apduLog()) out.push_back(hexOf(apdu));
    return out;
  }
  double now() const { return ui->clock().now(); }

  std::string in(const Text256& field) const { return std::string(field.view()); }

  // The five results against the TAC of the card that sealed over data and
  // the bank's MACs of this session, for the inputs' account.
  void expectSealedResults(const std::string& data, uint32_t seqNo, const vcard::VirtualCard& by) const {
    test_support::expectSealedResults({data, seqNo, by.profile().tacKey, sessionKey, inputs.AccountNo});
  }
  void expectSealedResults(const std::string& data, uint32_t seqNo) const { expectSealedResults(data, seqNo, *card); }
  void expectEarlierResults() const {
    EXPECT_EQ(test_support::changedEarlierResults(), "");
  }

  std::unique_ptr<bank_side::Settings> settings;
  test_support::TransferInputs inputs;  // as the set-up gave them
  tk::headless::HeadlessBackend* ui = nullptr;
  std::vector<std::string> reads;  // the commands of card_ReadBasicData
  const std::vector<int> indexes{5, 990, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
  const std::string sessionKey = "ATM0123456789ABC";
};

}  // namespace txn_test
