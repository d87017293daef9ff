// Every window's answer, for every operation that opens one: the table of
// window results against what each window can say, then each operation run
// through the headless toolkit with each answer its window can give. An
// answer the table does not list is the customer's cancel: nothing sealed.
#include <functional>
#include <string>
#include <utility>

#include "card_setup.h"
#include "card_window_result.h"
#include "transaction_fixture.h"

namespace txn_test {
namespace {

using dlg::Result;

constexpr int64_t kGoOn = 0;

struct Expected {
  int64_t code;
  WindowThen then;
};

// What each path's window can answer besides the customer's cancel, as the
// windows' own contracts say: a confirm button goes on, a countdown ends in
// the customer's timeout, a card watch finds no card at opening (the window
// again, while passes remain), the PIN pad's window, once shown, goes on to the exchange.
struct WindowKind {
  WindowPath path;
  bool confirms;
  bool countsDown;
  bool watchesCard;
  bool shows;
};
constexpr WindowKind kWindows[] = {
    {WindowPath::Confirm, true, true, true, false},
    {WindowPath::Apply, true, true, false, false},
    {WindowPath::Input, true, false, false, false},
    {WindowPath::PinPad, false, false, false, true},
};

Expected expectedOf(const WindowKind& w, Result result) {
  if (result == Result::Confirmed && w.confirms) return {kGoOn, WindowThen::GoOn};
  if (result == Result::TimedOut && w.countsDown) return {5037, WindowThen::End};
  if (result == Result::NoCard && w.watchesCard) return {5021, WindowThen::Again};
  if (result == Result::Shown && w.shows) return {kGoOn, WindowThen::GoOn};
  return {5036, WindowThen::End};  // a cancel, a lost renderer, or what the window cannot say
}

TEST(WindowResults, EveryResultOfEveryPathMeansWhatItsWindowSays) {
  for (const WindowKind& w : kWindows)
    for (Result result : dlg::kEveryResult) {
      SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(w.path) << ", result "
                                      << static_cast<int>(result));
      const Expected expected = expectedOf(w, result);
      const WindowAnswer answer = windows::answer(w.path, result);
      EXPECT_EQ(page(answer.outcome), expected.code);
      EXPECT_EQ(answer.then, expected.then);
      EXPECT_EQ(answer.noWindow, result == Result::NoCard && w.watchesCard);
    }
}

class WindowAnswers : public TransactionTest {
 public:
  using TransactionTest::outBackAndPress;
  using TransactionTest::padCustomer;
  // The next presence queries fail: the confirmation window finds no card at opening.
  static void noCardAtOpening(int queries) {
    for (int i = 0; i < queries; ++i) pcsc_double::failNext(pcsc_double::Call::GetStatusChange, SCARD_E_NO_SERVICE);
  }

 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    cardContext.Value.set("EARLIER");
    cardContext.ValueTAC.set("EARLIER");
  }
  void expectNothingSealed() {
    expectEarlierResults();
    EXPECT_EQ(cardContext.Value, "EARLIER");
    EXPECT_EQ(cardContext.ValueTAC, "EARLIER");
  }
};

using Customer = std::function<void(WindowAnswers&, tk::headless::HeadlessBackend&)>;

struct OperationCase {
  const char* name;
  int readerType;
  std::function<CardOutcome()> run;
  Result answer;  // what the customer makes the window answer
  Customer customer;
  int64_t code;
};

const auto kApply = [] { return card_DoApplyTAC("", "申辦", "1", ""); };
const auto kInput = [] { return card_DoInput(); };
const auto kTransfer = [] { return card_DoTransferTAC(kPin); };
const auto kChange = [] { return card_ChangePIN(kPin, "246810"); };

Customer press(const char* title) {
  return [title](WindowAnswers&, tk::headless::HeadlessBackend& ui) { ui.pressButton(1, title); };
}
const Customer kNobody = [](WindowAnswers&, tk::headless::HeadlessBackend&) {};
const Customer kLost = [](WindowAnswers&, tk::headless::HeadlessBackend& ui) { ui.loseRenderer(1); };
const Customer kAtThePad = [](WindowAnswers& t, tk::headless::HeadlessBackend&) { t.padCustomer(kPin); };
const Customer kLostAtThePad = [](WindowAnswers& t, tk::headless::HeadlessBackend& ui) {
  t.padCustomer(kPin);
  ui.loseRenderer(1);
};
const Customer kPulledAndPressed = [](WindowAnswers& t, tk::headless::HeadlessBackend&) { t.outBackAndPress("確認"); };
const Customer kNoCard = [](WindowAnswers&, tk::headless::HeadlessBackend&) { WindowAnswers::noCardAtOpening(100); };

const OperationCase kOperations[] = {
    {"DoApplyTAC_Confirmed", 1, kApply, Result::Confirmed, press("確認"), 0},
    {"DoApplyTAC_Cancelled", 1, kApply, Result::Cancelled, press("取消"), 5036},
    {"DoApplyTAC_TimedOut", 1, kApply, Result::TimedOut, kNobody, 5037},
    {"DoApplyTAC_RendererLost", 1, kApply, Result::RendererLost, kLost, 5036},
    {"DoInput_Confirmed", 1, kInput, Result::Confirmed, press("確定"), 0},
    {"DoInput_Cancelled", 1, kInput, Result::Cancelled, press("取 消"), 5036},
    {"DoInput_RendererLost", 1, kInput, Result::RendererLost, kLost, 5036},
    {"Transfer_Confirmed", 1, kTransfer, Result::Confirmed, kPulledAndPressed, 0},
    {"Transfer_Cancelled", 1, kTransfer, Result::Cancelled, press("取消"), 5036},
    {"Transfer_TimedOut", 1, kTransfer, Result::TimedOut, kNobody, 5037},
    {"Transfer_NoCard", 1, kTransfer, Result::NoCard, kNoCard, 5021},
    {"Transfer_RendererLost", 1, kTransfer, Result::RendererLost, kLost, 5036},
    {"TransferOnPad_Shown", 2, kTransfer, Result::Shown, kAtThePad, 0},
    {"TransferOnPad_RendererLost", 2, kTransfer, Result::RendererLost, kLostAtThePad, 5036},
    {"TransferType3_Shown", 3, kTransfer, Result::Shown, kNobody, 0},
    {"TransferType3_RendererLost", 3, kTransfer, Result::RendererLost, kLost, 5036},
    {"ChangePinOnPad_Shown", 2, kChange, Result::Shown, kAtThePad, 0},
    {"ChangePinOnPad_RendererLost", 2, kChange, Result::RendererLost, kLostAtThePad, 5036},
    {"ChangePinType3_Shown", 3, kChange, Result::Shown, kNobody, 0},
    {"ChangePinType3_RendererLost", 3, kChange, Result::RendererLost, kLost, 5036},
};

class EveryWindowAnswer : public WindowAnswers, public testing::WithParamInterface<OperationCase> {};

TEST_P(EveryWindowAnswer, EndsAsTheTableSaysAndSealsOnlyOnGoingOn) {
  const OperationCase& c = GetParam();
  setReaderType(c.readerType);
  c.customer(*this, *ui);
  const std::size_t sentBefore = card->apduLog().size();
  EXPECT_EQ(page(c.run()), c.code) << cardContext.strError.c_str();
  EXPECT_FALSE(ui->windows().empty());
  if (c.code != 0) {
    expectNothingSealed();
    EXPECT_EQ(card->profile().pin, kPin);
  }
  if (c.answer == Result::RendererLost) {
    // Lost before the third tick or the confirmation: no PIN, no TAC and no new PIN went out.
    for (std::size_t i = sentBefore; i < card->apduLog().size(); ++i) {
      const std::string head = hexOf(card->apduLog()[i]).substr(0, 4);
      EXPECT_TRUE(head != "0020" && head != "00E2" && head != "00D2") << hexOf(card->apduLog()[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowResults, EveryWindowAnswer, testing::ValuesIn(kOperations),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace txn_test
