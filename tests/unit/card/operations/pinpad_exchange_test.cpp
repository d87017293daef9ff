// The PIN-pad windows' exchanges, per window and reader type, run at the
// window's third tick against the virtual card behind the PC/SC double.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TwoReaderShow.h"
#include "TwoReaderShow1.h"
#include "TwoReaderShow5.h"
#include "TwoReaderShowN.h"
#include "TwoReaderShow_DoTransfer2.h"
#include "TwoReaderShow_Doinquiry2.h"
#include "card_fixture.h"
#include "card_pinpad.h"
#include "card_status.h"
#include "clock.h"
#include "tk_headless.h"

namespace {

using test_support::page;

class PinPadTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ui = &tk::headless::install();
    ui->setTimeLimit(120);
  }
  void TearDown() override {
    tk::headless::uninstall();
    CardTest::TearDown();
  }
  // The card in and connected; the commands are counted from here.
  void connectCard() {
    connect();
    sentBefore = pcsc_double::sentCommands().size();
  }
  std::vector<std::string> sentSince() const {
    std::vector<std::string> out;
    const auto& all = pcsc_double::sentCommands();
    for (size_t i = sentBefore; i < all.size(); ++i) {
      std::string hex;
      char two[3];
      for (BYTE b : all[i]) {
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
      }
      out.push_back(hex);
    }
    return out;
  }
  const tk::headless::WindowRecord& window() const { return ui->lastWindow(); }
  double now() const { return clocks::currentClock().now(); }

  tk::headless::HeadlessBackend* ui = nullptr;
  size_t sentBefore = 0;
};

CardApdu tacCommand() {
  CardApdu command(0x00, 0xE2, 0x10, 0x80);
  const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8};
  command.setData(data);
  command.Le = 0x00;
  return command;
}

using Factory = std::function<std::unique_ptr<dlg::PinPadDialog>()>;
template <class D>
std::unique_ptr<dlg::PinPadDialog> make() {
  return std::make_unique<D>();
}

const std::string kTac = "00E21080080102030405060708" "00";
std::string verify(const std::string& block) { return "0020001008" + block; }
const std::string kVerifyPad = verify("FFFFFFFFFFFFFFFF");
std::string writeRecord(const std::string& block) { return "00D2010408" + block; }
const std::string k17 = "12345678901234567";

vcard::PinPad typed(const std::string& pin) { return {vcard::PinPad::Outcome::Typed, pin, {}, {}}; }
vcard::PinPad cancelled() { return {vcard::PinPad::Outcome::Cancel, {}, {}, {}}; }

// The short windows send the TAC command; TwoReaderShowN proves the PIN first.
bool detailed(const dlg::PinPadDialog& window) { return dynamic_cast<const TwoReaderShowN*>(&window) != nullptr; }

struct Exchange {
  const char* name;
  Factory make;
  int readerType;
  const char* pin;
  bool withCommand;  // the TAC command; else no data (the PIN check alone)
  std::optional<vcard::PinPad> pad;
  std::vector<std::string> sent;
  int32_t result;
};

const Exchange kExchanges[] = {
    {"Show1_Type3_VerifyThenCommand", make<TwoReaderShow1>, 3, "1234", true, {}, {verify("1234FFFFFFFFFFFF"), kTac}, 0},
    {"Show1_Type3_WrongPinStopsBeforeCommand", make<TwoReaderShow1>, 3, "123456", true, {}, {verify("123456FFFFFFFFFF")}, 5031},
    {"Show1_Type3_NoDataOnlyVerifies", make<TwoReaderShow1>, 3, "1234", false, {}, {verify("1234FFFFFFFFFFFF")}, 0},
    {"Show1_Type3_Pin17RefusedNothingSent", make<TwoReaderShow1>, 3, k17.c_str(), true, {}, {}, 6002},
    {"Show1_Type1_NoExchange", make<TwoReaderShow1>, 1, "1234", true, {}, {}, 0},
    {"Show5_Type2_CommandOnly", make<TwoReaderShow5>, 2, "1234", true, typed("1234"), {kTac}, 0},
    {"Doinquiry2_Type2_CommandOnly", make<TwoReaderShow_Doinquiry2>, 2, nullptr, true, typed("1234"), {kTac}, 0},
    {"DoTransfer2_Type2_CommandOnly", make<TwoReaderShow_DoTransfer2>, 2, k17.c_str(), true, typed("1234"), {kTac}, 0},
    {"DoTransfer2_Type2_PadCancel", make<TwoReaderShow_DoTransfer2>, 2, nullptr, true, cancelled(), {kTac}, 5036},
    {"ShowN_Type2_PadVerifyThenCommand", make<TwoReaderShowN>, 2, nullptr, true, typed("1234"), {kVerifyPad, kTac}, 0},
    {"ShowN_Type2_PadCancelStopsBeforeCommand", make<TwoReaderShowN>, 2, nullptr, true, cancelled(), {kVerifyPad}, 5036},
    {"ShowN_Type3_VerifyThenCommand", make<TwoReaderShowN>, 3, "1234", true, {}, {verify("1234FFFFFFFFFFFF"), kTac}, 0},
    {"ShowN_Type3_WrongPinStopsBeforeCommand", make<TwoReaderShowN>, 3, "4321", true, {}, {verify("4321FFFFFFFFFFFF")}, 5031},
    {"ShowN_Type3_Pin17RefusedNothingSent", make<TwoReaderShowN>, 3, k17.c_str(), true, {}, {}, 6002},
    {"ShowN_Type1_CommandWithoutVerify", make<TwoReaderShowN>, 1, "1234", true, {}, {kTac}, 5033},
};

class PinPadExchange : public PinPadTest, public ::testing::WithParamInterface<Exchange> {};

TEST_P(PinPadExchange, SendsItsCommandsAtTheThirdTick) {
  const Exchange& c = GetParam();
  if (c.pad) card->setPinPad(*c.pad);
  connectCard();
  auto dialog = c.make();
  const CardApdu command = c.withCommand ? tacCommand() : CardApdu();
  bool upDuringExchange = false;
  double exchangedAt = -1;
  const auto exchange = [&]() -> CardResponse {
    upDuringExchange = window().visible;  // the instruction stays in front of the customer
    exchangedAt = now();
    return detailed(*dialog) ? pad::verifyThenTac(c.readerType, c.pin, command)
                             : pad::tac(c.readerType, c.pin, command);
  };
  const CardResponse answer = pad::runWindow(*dialog, exchange);
  const int64_t result = page(answer.outcome());
  EXPECT_EQ(sentSince(), c.sent);
  EXPECT_EQ(result, c.result) << cardContext.strError.c_str();
  EXPECT_EQ(window().title, "交易訊息");
  EXPECT_DOUBLE_EQ(window().firstShownAt, 0.0);
  EXPECT_DOUBLE_EQ(now(), 2.0);  // two seconds after the window appeared
  EXPECT_FALSE(window().visible);
  EXPECT_TRUE(upDuringExchange);
  EXPECT_DOUBLE_EQ(exchangedAt, 2.0);
  if (result == 0 && !c.sent.empty() && c.sent.back() == kTac) {
    // The TAC response comes back to the caller: 00, the sequence number in ASCII.
    EXPECT_EQ(answer.byteAt(0), 0x00);
    EXPECT_EQ(answer.text(1, 8), "00000001");
  }
}

INSTANTIATE_TEST_SUITE_P(PinPad, PinPadExchange, ::testing::ValuesIn(kExchanges),
                         [](const auto& tc) { return std::string(tc.param.name); });

// PIN change in TwoReaderShow with reader type 3, the PIN file selected by
// the caller as the PIN change does.
struct Change {
  const char* name;
  const char* pin;
  const char* newPin;
  std::optional<uint16_t> verifyAnswer;  // forced status word of VERIFY
  std::vector<std::string> sent;
  int32_t result;
  const char* pinAfter;
};

const Change kChanges[] = {
    {"WritesTheNewPinBlock", "1234", "567890", {}, {verify("1234FFFFFFFFFFFF"), writeRecord("567890FFFFFFFFFF")}, 0, "567890"},
    {"ShorterNewPinHoldsOnlyItsDigits", "1234", "56", {}, {verify("1234FFFFFFFFFFFF"), writeRecord("56FFFFFFFFFFFFFF")}, 0, "56"},
    {"WrongPinWritesNothing", "9999", "5678", {}, {verify("9999FFFFFFFFFFFF")}, 5031, "1234"},
    {"OtherSuccessWordIsTheResult", "1234", "5678", 0x6602, {verify("1234FFFFFFFFFFFF")}, 0x6602, "1234"},
    {"NewPin17RefusedNothingSent", "1234", "12345678901234567", {}, {}, 6002, "1234"},
};

class PinChange : public PinPadTest, public ::testing::WithParamInterface<Change> {};

TEST_P(PinChange, VerifiesThenWritesTheNewPin) {
  const Change& c = GetParam();
  if (c.verifyAnswer) {
    auto profile = card->profile();
    profile.forcedAnswers[0x20] = {static_cast<uint8_t>(*c.verifyAnswer >> 8), static_cast<uint8_t>(*c.verifyAnswer)};
    card->replaceProfile(profile);
  }
  connectCard();
  ASSERT_TRUE(TransmitCommand(apdu::selectFile(kFilePin)).ok());
  sentBefore = pcsc_double::sentCommands().size();
  TwoReaderShow dialog;
  dialog.settitleMsg("變更密碼");
  const int64_t result =
      page(pad::runWindow(dialog, [&] { return pad::change(3, c.pin, c.newPin); }).outcome());
  EXPECT_EQ(sentSince(), c.sent);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(card->profile().pin, c.pinAfter);
  EXPECT_EQ(window().title, "變更密碼");
}

INSTANTIATE_TEST_SUITE_P(PinPad, PinChange, ::testing::ValuesIn(kChanges),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PinPadTest, TheReaderChangesThePinOnItsKeys) {
  card->setPinPad({vcard::PinPad::Outcome::Typed, "1234", {}, "8888"});
  connectCard();
  TwoReaderShow dialog;
  EXPECT_TRUE(pad::runWindow(dialog, [] { return pad::change(2, nullptr, nullptr); }).ok());
  EXPECT_EQ(sentSince(), std::vector<std::string>{"0020001008F0F0F0F0F0F0F0F0"});
  EXPECT_EQ(card->profile().pin, "8888");
}

TEST_F(PinPadTest, CardPulledOutFailsTheExchangeWithItsCode) {
  connectCard();
  pcsc_double::removeCard(pcsc_double::kReader0);
  TwoReaderShow_DoTransfer2 dialog;
  EXPECT_EQ(page(pad::runWindow(dialog, [] { return pad::tac(2, nullptr, tacCommand()); }).outcome()),
            kStatusCardChanged);
  EXPECT_STREQ(cardContext.strError.c_str(), "Card is Changed or Remove. (5035)");
}

}  // namespace
