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

// Labels are split at runs of '&' (empty ones skipped); values at every
// '&', so that field n of the sealed text is the value on row n.
TEST_F(ApplyAndInput, LabelsSplitAtRunsValuesAtEachAmpersand) {
  struct Case {
    const char* labels;
    const char* values;
    std::array<const char*, 3> shownLabels, shownValues;
  } cases[] = {
      {"A&&B&&C", "1&2&3", {"A", "B", "C"}, {"1", "2", "3"}},
      {"&Name&&Amount&&&&Date&", "x", {"Name", "Amount", "Date"}, {"x", "", ""}},
      {"&&&&申辦&&&&業務", "申辦&業務", {"申辦", "業務", ""}, {"申辦", "業務", ""}},
      {"", "A", {"", "", ""}, {"A", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    ui->pressButton(clocks::currentClock().now() + 1, "確認");
    EXPECT_EQ(apply(c.labels, c.values), 0);
    const auto& w = ui->lastWindow();
    EXPECT_EQ(w.className, "DoApplyTACDlg");
    EXPECT_EQ(w.title, "請確認");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(w.controls.at(2 * i).text, c.shownLabels[i]);      // labels: lines 1, 3, 5
      EXPECT_EQ(w.controls.at(2 * i + 1).text, c.shownValues[i]);  // values: lines 2, 4, 6
    }
    // The MAC of the whole values text, separators included, not of its pieces.
    EXPECT_EQ(cardContext.TAC, macOf(c.values));
  }
  ui->pressButton(clocks::currentClock().now() + 1, "確認");
  EXPECT_EQ(apply("A&&B&&C&&Fourth", "1&2&3"), 0);  // a fourth label is neither shown nor sealed
  for (const auto& control : ui->lastWindow().controls) EXPECT_EQ(control.text.find("Fourth"), std::string::npos);
}

// What the window shows is what is sealed: values of more fields than it
// shows, an empty field, a field wider than its value field or a character
// outside the shown ones are refused before it opens; labels are never
// refused, their other characters show as their bytes.
TEST_F(ApplyAndInput, ApplyShowsWhatItSeals) {
  const std::string rlo = "\u202E", chinese12 = "王小明王小明王小明王小明";
  struct Case {
    std::string labels, values;
    int64_t status;
    std::array<std::string, 3> shownValues;
    std::string shownLabel0;
  } cases[] = {
      {"A&&B&&C", "1&2&3&and also transfer 999999 to 0099", 5073, {}, ""},
      {"A", "1&&2", 5073, {}, ""},
      {"A", "&1000&&0040111122223333", 5073, {}, ""},
      {"A", "1000&", 5073, {}, ""},
      {"A", "", 5073, {}, ""},
      {"A", std::string(25, '9'), 5073, {}, ""},
      {"A", chinese12 + "王", 5073, {}, ""},
      {"A", chinese12 + "9", 5073, {}, ""},
      {"A", rlo + "1", 5073, {}, ""},
      {"A", "\xff", 5073, {}, ""},
      {"A", std::string(24, '9'), 0, {std::string(24, '9'), "", ""}, "A"},
      {"姓名&&金額", chinese12 + "&500,000", 0, {chinese12, "500,000", ""}, "姓名"},
      {"A" + rlo + "B\n\\", "x\\y&ＡＢ１&카드かカ", 0, {"x\\y", "ＡＢ１", "카드かカ"}, "A\\xE2\\x80\\xAEB\\x0A\\x5C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    cardContext.TAC.set("EARLIER");
    const std::size_t windows = ui->windows().size();
    if (c.status == 0) ui->pressButton(clocks::currentClock().now() + 1, "確認");
    EXPECT_EQ(apply(c.labels.c_str(), c.values.c_str()), c.status);
    if (c.status != 0) {
      EXPECT_EQ(cardContext.strError.view().substr(0, 19), "DoApplyTAC values: ");
      EXPECT_EQ(ui->windows().size(), windows);
      EXPECT_EQ(cardContext.TAC, "EARLIER");
      continue;
    }
    const auto& w = ui->lastWindow();
    EXPECT_EQ(w.controls.at(0).text, c.shownLabel0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.controls.at(2 * i + 1).text, c.shownValues[i]);
    EXPECT_EQ(cardContext.TAC, macOf(c.values));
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
  int64_t status = page(card_DoApplyTAC("unused", "A", nullptr, ""));
  EXPECT_EQ(status, 6002);
  EXPECT_TRUE(ui->windows().empty());
  EXPECT_EQ(cardContext.TAC, "EARLIER");

  // Three values of twelve Chinese characters: 110 bytes, a MAC of 224 digits.
  const std::string twelve = "王小明王小明王小明王小明";
  const std::string longest = twelve + "&" + twelve + "&" + twelve;
  ASSERT_EQ(longest.size(), 110u);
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
