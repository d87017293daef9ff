// PIN verification and change by reader type, on the virtual card.
#include "transaction_fixture.h"
#include "page_status.h"

using test_support::page;

namespace txn_test {
namespace {

using vcard::PadStep;

class Pin : public TransactionTest {};

// The block is always 16 hex digits, 8 bytes: "1234" gets twelve F, and a PIN of 16 digits gets
// none. The status is ignored because only 1234 is the card's PIN; what counts is the command that
// was sent.
TEST_F(Pin, BlockIsThePinThenFFillTo16Digits) {
  struct Case {
    const char* pin;
    const char* block;
  } cases[] = {
      {"1234", "1234FFFFFFFFFFFF"},
      {"123456", "123456FFFFFFFFFF"},
      {"12345", "12345FFFFFFFFFFF"},  // an odd count leaves F in the last digit's low half
      {"1234567890123456", "1234567890123456"},
  };
  for (const auto& c : cases) {
    card->clearLog();
    (void)card_VerifyPIN(c.pin);
    EXPECT_EQ(log(), std::vector<std::string>{verifyWithBlock(c.block)}) << c.pin;
  }
}

TEST_F(Pin, APinOfOtherThanHexDigitsIsRefusedUnsent) {
  // Lower-case a is refused too. The full-width digits take 12 bytes in UTF-8, which is within the
  // limit of 16, so it is their characters that are refused and not their length.
  for (const char* pin : {"12a4", "12 4", "１２３４"}) {
    card->clearLog();
    EXPECT_EQ(page(card_VerifyPIN(pin)), static_cast<int32_t>(0x80100004)) << pin;
    EXPECT_TRUE(log().empty()) << pin;
    EXPECT_FALSE(cardContext.onceverifypin);
  }
}

TEST_F(Pin, VerifiedPinIsRemembered) {
  int64_t status = page(card_VerifyPIN(kPin));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_STREQ(cardContext.strError.c_str(), kOk);
  EXPECT_STREQ(cardContext.Pin.c_str(), kPin);
  EXPECT_TRUE(cardContext.onceverifypin);
}

TEST_F(Pin, WrongAndLockedLeavePinAndFlagAlone) {
  // A marker that shows a failed verify does not overwrite the remembered PIN.
  cardContext.Pin.set("earlier");
  int64_t status = page(card_VerifyPIN("9999"));
  EXPECT_EQ(status, 5031);
  EXPECT_STREQ(cardContext.strError.c_str(), "PIN Error. (5031)");
  EXPECT_EQ(card->profile().retriesLeft, 2);
  // Three wrong tries in all use up the counter, which stood at 2 after the first. The statuses in
  // between are overwritten on purpose: the last call sends the right PIN and still gets 5032.
  status = page(card_VerifyPIN("9999"));
  status = page(card_VerifyPIN("9999"));
  status = page(card_VerifyPIN(kPin));
  EXPECT_EQ(status, 5032);
  EXPECT_STREQ(cardContext.strError.c_str(), "FISC Card Locked (over error try 3 times). (5032)");
  EXPECT_STREQ(cardContext.Pin.c_str(), "earlier");
  EXPECT_FALSE(cardContext.onceverifypin);
}

TEST_F(Pin, MoreThan16CharactersAreRefusedBeforeAnyExchange) {
  const std::string pin17(17, '1');
  // The longest PIN that fits, so each refused change below is due to the other argument, once the
  // old PIN and once the new.
  const std::string pin16(16, '1');
  int64_t status = -1;
  // Type 2 is included although its PIN is typed on the pad: the page's text is measured all the
  // same.
  for (int type : {1, 2, 3}) {
    setReaderType(type);
    status = page(card_VerifyPIN(pin17.c_str()));
    EXPECT_EQ(status, 6002) << type;
    EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (1772)");
    status = page(card_ChangePIN(pin17.c_str(), pin16.c_str()));
    EXPECT_EQ(status, 6002) << type;
    status = page(card_ChangePIN(pin16.c_str(), pin17.c_str()));
    EXPECT_EQ(status, 6002) << type;
  }
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(ui->windows().size(), 0u);
}

TEST_F(Pin, PinPadReaderSendsTheFourByteVerifyWhateverThePage) {
  setReaderType(2);
  padCustomer(kPin);
  int64_t status = page(card_VerifyPIN("whatever"));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  // Only the four header bytes, with no length and no data, because the digits come from the pad.
  EXPECT_EQ(log(), std::vector<std::string>{"80200010"});
  EXPECT_EQ(card->padLog(), std::vector<PadStep>{PadStep::Pin});
  EXPECT_STREQ(cardContext.Pin.c_str(), "whatever");  // the caller's text, not the digits typed

  // The customer cancels on the pad, which ends with the same code as cancelling in a window.
  padCustomer(kPin, vcard::PinPad::Answer::Confirm, vcard::PinPad::Outcome::Cancel);
  status = page(card_VerifyPIN(""));
  EXPECT_EQ(status, 5036);
  EXPECT_STREQ(cardContext.strError.c_str(), "User Cancel to do Txn Tac. (5036)");
}

TEST_F(Pin, SecondKindOfReaderVerifiesThePagesPinLikeTheOrdinaryOne) {
  setReaderType(3);
  int64_t status = page(card_VerifyPIN(kPin));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), std::vector<std::string>{verifyWithBlock("1234FFFFFFFFFFFF")});
}

// The two literals join into one command: the header with its length of 2, then the two bytes of
// the file identifier.
const char* const kSelectPinFile = "00A4020002" "00C2";

TEST_F(Pin, ChangeOnTheOrdinaryReaderWritesOnlyAfterTheOldPinIsProved) {
  int64_t status = page(card_ChangePIN("9999", "246810"));
  EXPECT_EQ(status, 5031);
  // The log ends at the refused verify: no write follows, and the card keeps its PIN.
  EXPECT_EQ(log(), (std::vector<std::string>{kSelectPinFile, verifyWithBlock("9999FFFFFFFFFFFF")}));
  EXPECT_EQ(card->profile().pin, kPin);

  card->clearLog();
  status = page(card_ChangePIN(kPin, "246810"));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  // The write's header ends in 08, the length of the new block: six digits and ten F make 8 bytes.
  // After the write, cardContext remembers the new PIN and not the one just verified.
  EXPECT_EQ(log(), (std::vector<std::string>{kSelectPinFile, verifyWithBlock("1234FFFFFFFFFFFF"),
                                             "00D2010408" "246810FFFFFFFFFF"}));
  EXPECT_EQ(card->profile().pin, "246810");
  EXPECT_STREQ(cardContext.Pin.c_str(), "246810");
  EXPECT_TRUE(cardContext.onceverifypin);
  EXPECT_EQ(ui->windows().size(), 0u);
}

TEST_F(Pin, ChangeOnThePinPadReaderIsTheReadersOwn) {
  setReaderType(2);
  vcard::PinPad pad;
  // The pad supplies both PINs, so the page's old one can be empty and neither appears in the
  // logged command. The new PIN given by the page equals the one typed, so the card and
  // cardContext end up with the same digits.
  pad.typedPin = kPin;
  pad.newPin = "135790";
  card->setPinPad(pad);
  int64_t status = page(card_ChangePIN("", "135790"));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(log(), (std::vector<std::string>{kSelectPinFile, "0020001008F0F0F0F0F0F0F0F0"}));
  EXPECT_EQ(card->padLog(), std::vector<PadStep>{PadStep::PinChange});
  EXPECT_EQ(card->profile().pin, "135790");
  EXPECT_STREQ(cardContext.Pin.c_str(), "135790");
  EXPECT_TRUE(cardContext.onceverifypin);
  ASSERT_EQ(ui->windows().size(), 1u);
  EXPECT_EQ(ui->lastWindow().className, "TwoReaderShow");
  EXPECT_EQ(ui->lastWindow().title, "密碼變更");
}

TEST_F(Pin, ChangeOnTheSecondKindOfReaderVerifiesThenWritesInItsWindow) {
  setReaderType(3);
  int64_t status = page(card_ChangePIN("9999", "24"));
  EXPECT_EQ(status, 5031);
  EXPECT_EQ(log(), (std::vector<std::string>{kSelectPinFile, verifyWithBlock("9999FFFFFFFFFFFF")}));
  // The flag stays false after the refused verify, so the change below starts from an unverified
  // state.
  EXPECT_FALSE(cardContext.onceverifypin);

  card->clearLog();
  // Two digits are accepted as a new PIN and padded with fourteen F.
  status = page(card_ChangePIN(kPin, "24"));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(log(), (std::vector<std::string>{kSelectPinFile, verifyWithBlock("1234FFFFFFFFFFFF"),
                                             "00D2010408" "24FFFFFFFFFFFFFF"}));
  EXPECT_EQ(card->profile().pin, "24");
  EXPECT_STREQ(cardContext.Pin.c_str(), "24");
  const auto& window = ui->lastWindow();
  EXPECT_EQ(window.className, "TwoReaderShow");
  EXPECT_EQ(window.title, "密碼變更");
  bool instruction = false;
  // The instruction is looked for in all controls, so the test does not depend on its position.
  for (const auto& control : window.controls)
    instruction = instruction || control.text == "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";
  EXPECT_TRUE(instruction);
}

// The exchange passes 66 02 as success; a change writes only after 90 00.
TEST_F(Pin, AVerifyAnsweredWith6602WritesNoNewPinOnAnyReaderType) {
  auto profile = card->profile();
  // The forced answer is keyed by the instruction byte, 20 for verify, so the select before it is
  // still answered as usual.
  profile.forcedAnswers[0x20] = {0x66, 0x02};
  card->replaceProfile(profile);
  // These two types send the verify and the write as separate commands. Type 2 changes the PIN in
  // a single command, so it has no later write to hold back.
  for (int type : {1, 3}) {
    SCOPED_TRACE(type);
    setReaderType(type);
    card->clearLog();
    int64_t status = page(card_ChangePIN(kPin, "246810"));
    // The status word reaches the page as it is, although the exchange itself let it through.
    EXPECT_EQ(status, 0x6602);
    EXPECT_EQ(log(), (std::vector<std::string>{kSelectPinFile, verifyWithBlock("1234FFFFFFFFFFFF")}));
    EXPECT_EQ(card->profile().pin, kPin);
    EXPECT_STRNE(cardContext.Pin.c_str(), "246810");
  }
}

TEST_F(Pin, ALockedCardRefusesTheChangeAtTheSelect) {
  int64_t status = page(card_DisconnectCard());
  pcsc_double::removeCard(pcsc_double::kReader0);
  // The assignment destroys the old card, so it is disconnected and taken out of the reader first.
  card = std::make_unique<vcard::VirtualCard>(profileNamed("locked"));
  connect();
  card->clearLog();
  // The PIN is the usual right one, so the refusal comes from the card's state. The select already
  // reports the lock, and no verify is sent.
  status = page(card_ChangePIN(kPin, "2468"));
  EXPECT_EQ(status, 5032);
  EXPECT_EQ(log(), std::vector<std::string>{kSelectPinFile});
}

}  // namespace
}  // namespace txn_test
