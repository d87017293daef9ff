// The application confirmation and the on-screen input with the headless
// windows: what the window shows, what the customer does, and what comes back
// sealed under the session key.
#include <PCSC/pcsclite.h>

#include <array>
#include <functional>

#include "DoInputDlg.h"
#include "setup_fixture.h"
#include "page_status.h"

using test_support::page;

namespace {

using setup_test::macOf;

// The number in the message is the hex form of kTooLong, which as a signed status is negative.
constexpr const char* kTooLongMessage = "The data buffer for returned data is too small for the returned data. (80100008)";
constexpr int64_t kTooLong = static_cast<int32_t>(SCARD_E_INSUFFICIENT_BUFFER);

class ApplyAndInput : public SetupTest {
 protected:
  // The session key is needed before either operation opens a window. The "EARLIER" marks let a
  // test prove that a failed or cancelled call left the results alone.
  void SetUp() override {
    SetupTest::SetUp();
    giveSessionKey();
    cardContext.TAC.set("EARLIER");
    cardContext.Value.set("EARLIER");
    cardContext.ValueTAC.set("EARLIER");
  }
  // The fourth text defaults to empty and not to null, because null is refused with 6002.
  int64_t apply(const char* labels, const char* values, const char* fourth = "") {
    int64_t status = page(card_DoApplyTAC("unused", labels, values, fourth));
    return status;
  }
  int64_t input() {
    int64_t status = page(card_DoInput());
    return status;
  }
  // Presses the keypad keys ('C' the clear key) a second apart; returns the next second.
  double type(const std::string& keys) {
    // Only schedules the presses; the window has to be opened afterwards by input(). "305" is
    // pressed at now+1, +2 and +3, and now+4 is returned for the closing button. A digit key's tag
    // is the digit itself.
    double t = clocks::currentClock().now() + 1;
    for (char k : keys) ui->pressButtonTag(t++, k == 'C' ? DoInputDlg::kClearTag : k - '0');
    return t;
  }
  void expectInputUnchanged() {
    EXPECT_EQ(cardContext.Value, "EARLIER");
    EXPECT_EQ(cardContext.ValueTAC, "EARLIER");
  }
};

// Separators at the start or end produce no empty pieces, a single ampersand separates as well as
// several, and absent pieces show as empty lines. A fourth piece is dropped from the window but
// still counts in the MAC.
TEST_F(ApplyAndInput, RunsOfAmpersandsSeparateAndOnlyThreePiecesAreShown) {
  struct Case {
    const char* text;
    std::array<const char*, 3> shown;
  } cases[] = {
      {"A&&B&&C", {"A", "B", "C"}},
      {"&Name&&Amount&&&&Date&", {"Name", "Amount", "Date"}},
      {"&&&&申辦&&&&業務", {"申辦", "業務", ""}},
      {"A&&B&&C&&Fourth", {"A", "B", "C"}},
      {"A&B", {"A", "B", ""}},
      {"", {"", "", ""}},
      {"&&&&", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The press is queued first because the call returns only once the window has closed.
    ui->pressButton(clocks::currentClock().now() + 1, "確認");
    EXPECT_EQ(apply(c.text, c.text), 0);
    const auto& w = ui->lastWindow();
    EXPECT_EQ(w.className, "DoApplyTACDlg");
    EXPECT_EQ(w.title, "請確認");
    for (int i = 0; i < 3; ++i) {
      // Labels and values alternate, so piece i sits in controls 2i and 2i+1.
      EXPECT_EQ(w.controls.at(2 * i).text, c.shown[i]);      // labels: lines 1, 3, 5
      EXPECT_EQ(w.controls.at(2 * i + 1).text, c.shown[i]);  // values: lines 2, 4, 6
    }
    for (const auto& control : w.controls) EXPECT_EQ(control.text.find("Fourth"), std::string::npos);
    // The MAC of the whole values text, separators included, not of its pieces.
    EXPECT_EQ(cardContext.TAC, macOf(c.text));
  }
}

// The one queued press is used up by the first call, so the second runs into the countdown. Both
// endings keep the earlier TAC.
TEST_F(ApplyAndInput, ApplyCancelAndCountdownLeaveTheTac) {
  ui->pressButton(1, "取消");
  EXPECT_EQ(apply("A", "1"), kStatusUserCancel);
  EXPECT_STREQ(cardContext.strError.c_str(), "User Cancel to do Txn Tac. (5036)");
  EXPECT_EQ(apply("A", "1"), kStatusUserTimeout);  // nobody presses anything
  EXPECT_STREQ(cardContext.strError.c_str(), "User confirm time out (2nd gen reader input pin). (5037)");
  EXPECT_EQ(cardContext.TAC, "EARLIER");
}

// The MAC has two digits for each character of the values, and 224 is the most that fits: 112
// characters pass, 113 do not. The 5000 ampersands show that the whole text is measured, though it
// would yield no pieces at all.
TEST_F(ApplyAndInput, ApplyRefusesMissingTextsAndValuesWhoseTacWouldNotFit) {
  struct Case {
    const char* labels;
    std::string values;
    const char* fourth;
    int64_t status;
  } cases[] = {
      {nullptr, "1", "", 6002},
      {"A", "1", nullptr, 6002},
      {"A", std::string(113, '9'), "", kTooLong},
      {"A", std::string(1024, '9'), "", kTooLong},
      {"A", std::string(5000, '&'), "", kTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(apply(c.labels, c.values.c_str(), c.fourth), c.status);
    EXPECT_STREQ(cardContext.strError.c_str(), c.status == 6002 ? "Other Error! (1772)" : kTooLongMessage);
  }
  // Null values need a call of their own, since the std::string in the table cannot hold null.
  int64_t status = page(card_DoApplyTAC("unused", "A", nullptr, ""));
  EXPECT_EQ(status, 6002);
  EXPECT_TRUE(ui->windows().empty());
  EXPECT_EQ(cardContext.TAC, "EARLIER");

  const std::string longest(112, '7');  // its MAC is 224 digits
  ui->pressButton(1, "確認");
  EXPECT_EQ(apply("A", longest.c_str()), 0);
  EXPECT_EQ(cardContext.TAC, macOf(longest));
}

// The clear key drops everything typed so far: "12C7" leaves "7". The MAC covers the remaining
// value only, not the keys pressed.
TEST_F(ApplyAndInput, TheKeypadsDigitsAndTheirMacComeBack) {
  struct Case {
    std::string keys;
    std::string value;
  } cases[] = {{"305", "305"}, {"12C7", "7"}, {"9876543210", "9876543210"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The argument is evaluated first, so the digits are queued before the confirm press that
    // follows them.
    ui->pressButton(type(c.keys), "確定");
    EXPECT_EQ(input(), 0);
    EXPECT_EQ(ui->lastWindow().className, "DoInputDlg");
    EXPECT_EQ(cardContext.Value, c.value);
    EXPECT_EQ(cardContext.ValueTAC, macOf(c.value));
  }
}

// Confirming after a clear succeeds and empties Value and ValueTAC, with no MAC made for the empty
// text. Cancelling discards the typed 42 and keeps the earlier results.
TEST_F(ApplyAndInput, ConfirmingNothingEmptiesBothFieldsCancelKeepsThem) {
  ui->pressButton(type("42"), "取 消");
  EXPECT_EQ(input(), kStatusUserCancel);
  expectInputUnchanged();

  ui->pressButton(type("4C"), "確定");
  EXPECT_EQ(input(), 0);
  EXPECT_EQ(cardContext.Value, "");
  EXPECT_EQ(cardContext.ValueTAC, "");
}

// The limit is the same as for the application texts, and input that is one digit too long is not
// cut down to fit.
TEST_F(ApplyAndInput, TypedInputWhoseMacWouldNotFitIsRefusedWhole) {
  ui->pressButton(type(std::string(113, '1')), "確定");
  EXPECT_EQ(input(), kTooLong);
  EXPECT_STREQ(cardContext.strError.c_str(), kTooLongMessage);
  expectInputUnchanged();

  ui->pressButton(type(std::string(112, '1')), "確定");
  EXPECT_EQ(input(), 0);
  EXPECT_EQ(cardContext.Value, std::string(112, '1'));
  EXPECT_EQ(cardContext.ValueTAC.size(), 224u);
}

TEST_F(ApplyAndInput, ABadSessionKeyEndsBothBeforeAnyWindow) {
  // Each case is arranged again before each operation, so both start from the same bad key. An
  // empty key and one beginning with XTM give different statuses, and neither opens a window.
  const std::function<int64_t()> operations[] = {[&] { return apply("A", "1"); }, [&] { return input(); }};
  struct Case {
    std::function<void()> arrange;
    int64_t status;
  } cases[] = {
      {[] { card_put_SessionKey(""); }, kStatusBadSessionKey},
      {[&] { giveSessionKey("XTM0123456789ABC"); }, kStatusNotBanksServer},
  };
  for (const auto& c : cases) {
    for (const auto& operation : operations) {
      c.arrange();
      EXPECT_EQ(operation(), c.status);
    }
  }
  EXPECT_TRUE(ui->windows().empty());
  EXPECT_EQ(cardContext.TAC, "EARLIER");
  expectInputUnchanged();
}

}  // namespace
