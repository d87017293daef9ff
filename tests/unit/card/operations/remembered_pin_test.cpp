// The remembered PIN belongs to the card it was proved on: the tax payment's
// PIN-pad window on reader type 3 sends it to that card only, and it is gone
// once the connection, the PC/SC context or the card changes. So are the
// proofs that let the TAC log skip the PIN.
#include <algorithm>
#include <functional>
#include <new>
#include <type_traits>

#include "card_remembered_pin.h"
#include "card_setup.h"
#include "transaction_fixture.h"

namespace {

using test_support::hexOf;
using txn_test::kPin;
using txn_test::TransactionTest;

bool anyVerify(const std::vector<std::string>& log) {
  return std::any_of(log.begin(), log.end(), [](const std::string& apdu) { return apdu.rfind("002000", 0) == 0; });
}

class RememberedPin : public TransactionTest {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    other = std::make_unique<vcard::VirtualCard>(profileNamed("other"));
    setReaderType(3);
    int64_t status = page(card_VerifyPIN(kPin));
    ASSERT_EQ(status, 0);
    card->clearLog();
  }
  // The second card, with a PIN-pad customer and a transaction that would
  // reach its window: only the PIN stands in the way.
  void swapCard() {
    pcsc_double::removeCard(pcsc_double::kReader0);
    insert(other.get());
    cardContext.TxnAccountNo.set("0070555566667777");
  }
  std::vector<std::string> otherLog() const {
    std::vector<std::string> out;
    for (const auto& apdu : other->apduLog()) out.push_back(hexOf(apdu));
    return out;
  }
  std::unique_ptr<vcard::VirtualCard> other;
};

TEST_F(RememberedPin, TheTaxPaymentSendsItToTheCardItWasProvedOn) {
  padCustomer(kPin);
  int64_t status = page(card_DoPayTaxTAC("9999"));  // the method's text is not the one sent
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
  const auto sent = log();
  EXPECT_NE(std::find(sent.begin(), sent.end(), test_support::verifyWithBlock("1234FFFFFFFFFFFF")), sent.end());
}

TEST_F(RememberedPin, TheCardPutInItsPlaceGetsNothingOfIt) {
  (void)card_DisconnectCard();
  swapCard();
  (void)card_ConnectCard();
  padCustomer(kPin);
  other->setPinPad(vcard::PinPad{});
  int64_t status = page(card_DoPayTaxTAC(kPin));
  EXPECT_EQ(status, kStatusPinNotVerified);
  EXPECT_FALSE(anyVerify(otherLog()));
  EXPECT_TRUE(ui->windows().empty());
  expectEarlierResults();
}

TEST_F(RememberedPin, TheNextCardsLogNeedsItsOwnPin) {
  (void)card_DisconnectCard();
  swapCard();
  int64_t status = page(card_ConnectCard());
  ASSERT_EQ(status, 0);
  other->clearLog();
  status = page(card_ReadTACLog());
  EXPECT_EQ(status, kStatusPinNotVerified);
  EXPECT_STREQ(cardContext.strError.c_str(), "PIN is not verifyed. (5033)");
  EXPECT_TRUE(otherLog().empty());
  status = page(card_VerifyPIN(other->profile().pin.c_str()));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  status = page(card_ReadTACLog());
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
}

TEST_F(RememberedPin, ANewConnectionOnTheSameCardAsksForTheVerificationAgain) {
  int64_t status = page(card_DisconnectCard());
  status = page(card_ConnectCard());
  ASSERT_EQ(status, 0);
  card->clearLog();
  status = page(card_DoPayTaxTAC(kPin));
  EXPECT_EQ(status, kStatusPinNotVerified);
  EXPECT_STREQ(cardContext.strError.c_str(), "PIN is not verifyed. (5033)");
  EXPECT_EQ(log(), reads);  // the card is read, nothing is sent with a PIN
  EXPECT_TRUE(ui->windows().empty());
}

TEST_F(RememberedPin, IsWipedWhereTheCardMayChange) {
  const std::function<void()> ends[] = {
      [] { (void)card_DisconnectCard(); },
      [] { (void)card_DisconnectDriver(); },
      [] { (void)card_ConnectCard(); },
      [] { pin::noteCardNumber("another card's number"); },
  };
  for (const auto& end : ends) {
    pin::remember(kPin);
    cardContext.onceverifypin = cardContext.tworeadernoverifypin = true;
    pin::noteCardNumber(cardContext.CardNo.view());
    ASSERT_STREQ(pin::remembered(cardContext.CardNo.view()), kPin);
    EXPECT_EQ(pin::remembered("another card's number"), nullptr);
    end();
    EXPECT_TRUE(cardContext.Pin.empty());
    EXPECT_EQ(pin::remembered(cardContext.CardNo.view()), nullptr);
    EXPECT_FALSE(cardContext.onceverifypin);
    EXPECT_FALSE(cardContext.tworeadernoverifypin);
  }
}

// A secret copied is a secret left behind somewhere.
static_assert(!std::is_copy_constructible_v<CardContext> && !std::is_copy_assignable_v<CardContext>);
static_assert(!std::is_copy_constructible_v<SecretText<256>>);

TEST(CardContextUnload, LeavesNoSecretBehind) {
  alignas(CardContext) static unsigned char storage[sizeof(CardContext)];
  auto* context = new (storage) CardContext();
  context->Pin.set("135790");
  context->ATM_MasterKey.set("MASTERKEY0123456");
  context->SessionKey.set("ATM0123456789ABC");
  context->Key.set("0123456789ABCDEF");
  context->aPIN.set("5678FFFFFFFFFFFF");
  context->~CardContext();
  for (const std::string secret : {"135790", "MASTERKEY0123456", "ATM0123456789ABC", "0123456789ABCDEF", "5678FFFFFFFFFFFF"})
    EXPECT_EQ(std::search(storage, storage + sizeof storage, secret.begin(), secret.end()), storage + sizeof storage)
        << secret;
}

}  // namespace
