// The confirmation loop's ways round (shown again, no card at opening, the
// customer always able to leave), what each window is given, and the reader
// types without a branch.
#include "card_display_text.h"
#include "transaction_fixture.h"
#include "page_status.h"

using test_support::page;

namespace txn_test {
namespace {

using pcsc_double::Call;

class Confirm : public TransactionTest {
 protected:
  // The next presence queries fail, which the watch reads as no card at
  // opening: the window returns 4 before it is shown.
  static void noCardAtOpening(int queries) {
    // Each queued failure spoils one opening, so the argument is the number of windows that will
    // find no card.
    for (int i = 0; i < queries; ++i) pcsc_double::failNext(Call::GetStatusChange, SCARD_E_NO_SERVICE);
  }
  // The texts of the first `count` controls in their order. A window with fewer gives a shorter
  // list, so the comparison fails without reading past the end.
  std::vector<std::string> texts(const tk::headless::WindowRecord& window, std::size_t count) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count && i < window.controls.size(); ++i) out.push_back(window.controls[i].text);
    return out;
  }
  // Searches all the controls, for texts whose position differs from window to window.
  static bool shows(const tk::headless::WindowRecord& window, const std::string& text) {
    for (const auto& control : window.controls)
      if (control.text == text) return true;
    return false;
  }
};

// The card is out at 3 and back at 5, and confirm is pressed at 7. After the second's wait the
// connection fails at 8, one more second passes and the window is shown again at 9. The cancel at
// 12 and its second of waiting end the run at 13.
TEST_F(Confirm, ConfirmedButNotConnectedAgainShowsTheWindowAgainAndCancelStillEndsIt) {
  outBackAndPress("確認");
  pcsc_double::failNext(Call::Connect, SCARD_E_NO_SMARTCARD);
  pcsc_double::failNext(Call::Connect, SCARD_E_NO_SMARTCARD);
  ui->pressButton(12, "取消");
  int64_t status = page(card_DoTransferTAC(kPin));
  EXPECT_EQ(status, 5036);
  ASSERT_EQ(ui->windows().size(), 2u);
  EXPECT_EQ(ui->windows()[1].className, "transferdlg");
  EXPECT_DOUBLE_EQ(ui->windows()[1].firstShownAt, 9.0);  // a second's wait, and one more after the failed connect
  EXPECT_DOUBLE_EQ(now(), 13.0);
  // The failed connection could send nothing, so the single SELECT belongs to the reconnection
  // after the second window. No VERIFY and no TAC command follow a cancel.
  EXPECT_EQ(log(), reads + std::vector<std::string>{kSelectAid});
  expectEarlierResults();
}

// One more Establish and one Release mean that the number of open contexts stays the same. A pass
// that did not release would leak one context each time the window is shown again.
TEST_F(Confirm, EveryPassReleasesTheContextOfThePassBefore) {
  outBackAndPress("確認");
  const int established = pcsc_double::calls(Call::Establish);
  int64_t status = page(card_DoTransferTAC(kPin));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(pcsc_double::calls(Call::Establish), established + 1);
  EXPECT_EQ(pcsc_double::calls(Call::Release), 1);
}

TEST_F(Confirm, NoCardAtOpeningOpensTheWindowAgainWithoutFlashingIt) {
  noCardAtOpening(1);
  // The second window opens at 1, after the pass's second of waiting.
  ui->at(3, [] { pcsc_double::removeCard(pcsc_double::kReader0); });
  ui->at(5, [this] { insert(); });
  ui->pressButton(7, "確認 OK");
  int64_t status = page(card_DoInquiryTAC(kPin));
  // The 5021 of the first pass does not outlive the confirmed second one.
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
  ASSERT_EQ(ui->windows().size(), 2u);
  // The first window was created, and so is recorded, but it was never visible to the customer.
  EXPECT_EQ(ui->windows()[0].timesShown, 0);
  EXPECT_DOUBLE_EQ(ui->windows()[1].firstShownAt, 1.0);
  EXPECT_DOUBLE_EQ(now(), 8.0);
}

// Without a bound, a reader that keeps reporting no card would hold the loop for ever. The inquiry
// gives up after 3 passes, the transfer and the purchase after 15.
TEST_F(Confirm, PassesWithoutACardAreBoundedAndEndWith5021) {
  struct Case {
    Operation operation;
    std::size_t passes;
  } cases[] = {{card_DoInquiryTAC, 3}, {card_DoTransferTAC, 15}, {card_DoPayMoneyTAC, 15}};
  for (const auto& c : cases) {
    // More failures than the longest case can use, so the bound on the passes ends the loop and
    // not a shortage of failures.
    noCardAtOpening(100);
    const double start = now();
    // The backend keeps the windows of the earlier cases, so each case counts from where it
    // started.
    const std::size_t before = ui->windows().size();
    card->clearLog();
    int64_t status = page(c.operation(kPin));
    EXPECT_EQ(status, 5021);
    // The code is in hexadecimal here: 139d is 5021.
    EXPECT_STREQ(cardContext.strError.c_str(), "Card is not connect (139d)");
    EXPECT_EQ(ui->windows().size() - before, c.passes);
    for (std::size_t i = before; i < ui->windows().size(); ++i) EXPECT_EQ(ui->windows()[i].timesShown, 0);
    EXPECT_DOUBLE_EQ(now() - start, static_cast<double>(c.passes));  // a second's wait a pass
    // Every pass reconnects and selects the application once, so a transfer leaves the read's
    // commands and 15 SELECTs.
    EXPECT_EQ(log().size(), reads.size() + c.passes) << "only the reconnections' SELECT, no PIN, no TAC";
    expectEarlierResults();
    // The failures left over from the hundred must not reach the next case. The reset is why the
    // card is inserted and connected again.
    pcsc_double::reset();
    insert();
    connect();
  }
}

// Only the reader with the confirmation window brings the application to the front, so the count
// reaches 1 there and must still be 1 after both PIN-pad runs.
TEST_F(Confirm, TheTransferAccountDataWindowComesAfterTheApplicationIsBroughtToTheFront) {
  outBackAndPress("確認");
  int64_t status = page(card_GenTransferAccData(kPin));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(ui->activations(), 1);
  // The PIN-pad readers neither activate nor use that window.
  for (int type : {2, 3}) {
    setReaderType(type);
    padCustomer(kPin);
    status = page(card_GenTransferAccData(kPin));
    EXPECT_EQ(status, 0) << cardContext.strError.c_str();
  }
  EXPECT_EQ(ui->activations(), 1);
  EXPECT_EQ(ui->lastWindow().className, "TwoReaderShowN");
}

// The details alternate between a label and its value: field1 is a caption, field2 what it shows,
// and so on for four lines.
struct ConfirmTexts {
  const char* name;
  Operation operation;
  std::vector<std::string> details;  // field1 ... field8
};

// Cancelling is enough here, since the texts are filled in before the customer answers. It also
// spares each case the card's way out and back.
TEST_F(Confirm, EachValueTransactionFillsItsConfirmationWindow) {
  const ConfirmTexts cases[] = {
      {"transfer", card_DoTransferTAC,
       {"轉出帳號", "005/0050123456789012", "轉入帳號", "123/9999999999999999", "交易日期", "2024/01/31 23:59:59",
        "金    額", "1,234,567"}},
      {"tax", card_DoPayTaxTAC,
       {"轉出帳號", "005/0050123456789012", "繳款類別", "TAX", "銷帳編號", "9999999999999999", "金    額", "1,234,567"}},
      {"fee", card_DoPayFeeTAC,
       {"轉出帳號", "005/0050123456789012", "繳款類別", "TAX", "銷帳編號", "9999999999999999", "金    額", "1,234,567"}},
      {"purchase", card_DoPayMoneyTAC,
       {"轉出帳號", "005/0050123456789012", "交易類別", "消費購物", "交易日期", "2024/01/31 23:59:59", "金    額",
        "1,234,567"}},
      {"account data", card_GenTransferAccData,
       {"轉出帳號", "005/0050123456789012", "轉入帳號", "123/9999999999999999", "交易日期", "2024/01/31 23:59:59",
        "金    額", "1,234,567"}},
  };
  for (const auto& c : cases) {
    // The virtual clock runs on from case to case, so the press is set relative to now; a fixed
    // time would already be past in the second case.
    ui->pressButton(now() + 1, "取消");
    int64_t status = page(c.operation(kPin));
    EXPECT_EQ(status, 5036) << c.name;
    EXPECT_EQ(ui->lastWindow().title, "轉出資料確認") << c.name;
    EXPECT_EQ(texts(ui->lastWindow(), 8), c.details) << c.name;
  }
  ui->pressButton(now() + 1, "取消 Cancel");
  (void)card_DoInquiryTAC(kPin);
  EXPECT_EQ(ui->lastWindow().title, "交易確認 Transaction confirmation");
}

// PCode helps to choose the window: with 2500 the value transactions open TwoReaderShowN, with
// 2521, 2532, 2564 and 2541 TwoReaderShow1. The check opens TwoReaderShow1 even with 2500.
TEST_F(Confirm, EachPinPadWindowGetsItsTitleDetailsAndInstruction) {
  // The two wordings differ in their blanks as well, and the check's row has a third spacing. The
  // texts are compared exactly, so a blank added or dropped fails the test.
  const std::string A = "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";
  const std::string B = "並 依 照 字 幕 顯 示 需 要 按 讀 卡 機 上";
  // An empty `details` means that the eight texts are not compared for this row, not that the
  // window shows none.
  struct Case {
    const char* name;
    Operation operation;
    int readerType;
    const char* pcode;
    const char* window;
    std::vector<std::string> details;  // TwoReaderShowN's field1 ... field8
    std::string instruction;           // tfield4 of TwoReaderShowN, field4 of TwoReaderShow1
  } cases[] = {
      {"transfer 2", card_DoTransferTAC, 2, "2500", "TwoReaderShowN",
       {"轉出帳號", "005/0050123456789012", "轉入帳號", "123/9999999999999999", "交易日期", "2024/01/31 23:59:59",
        "交易金額", "1,234,567"},
       A},
      {"transfer 3", card_DoTransferTAC, 3, "2500", "TwoReaderShowN", {}, A},
      {"tax 2", card_DoPayTaxTAC, 2, "2500", "TwoReaderShowN",
       {"轉出帳號", "005/0050123456789012", "繳款類別", "12345", "銷帳編號", "9999999999999999", "交易金額", "1,234,567"},
       A},
      {"tax 3", card_DoPayTaxTAC, 3, "2500", "TwoReaderShowN", {}, B},
      {"fee 3", card_DoPayFeeTAC, 3, "2500", "TwoReaderShowN",
       {"轉出帳號", "005/0050123456789012", "繳款類別", "TAX", "銷帳編號", "9999999999999999", "交易金額", "1,234,567"},
       B},
      {"purchase 3", card_DoPayMoneyTAC, 3, "2500", "TwoReaderShowN",
       {"轉出帳號", "005/0050123456789012", "特約商店", "MERCHANT-000000000000000000001", "交易日期",
        "2024/01/31 23:59:59", "交易金額", "1,234,567"},
       A},
      {"transfer short 3", card_DoTransferTAC, 3, "2521", "TwoReaderShow1", {}, B},
      {"tax short 3", card_DoPayTaxTAC, 3, "2532", "TwoReaderShow1", {}, B},
      {"fee short 3", card_DoPayFeeTAC, 3, "2564", "TwoReaderShow1", {}, B},
      {"purchase short 3", card_DoPayMoneyTAC, 3, "2541", "TwoReaderShow1", {}, A},
      {"check 3", card_DoCheckTAC, 3, "2500", "TwoReaderShow1", {}, "並 依 照 字 幕 顯 示 需 要 按 讀 卡 機  上"},
  };
  for (const auto& c : cases) {
    setReaderType(c.readerType);
    // Every row sets its PCode, because the one before stays in the context and would open the
    // wrong window.
    cardContext.PCode.set(c.pcode);
    padCustomer(kPin);
    cardContext.Pin.set(kPin);
    int64_t status = page(c.operation(kPin));
    EXPECT_EQ(status, 0) << c.name << ": " << cardContext.strError.c_str();
    const auto& window = ui->lastWindow();
    EXPECT_EQ(window.className, c.window) << c.name;
    // TwoReaderShow1 together with 2500 occurs only in the check's row, so that pair picks out its
    // title. Wrapping the literals in std::string compares the characters and not the pointers.
    EXPECT_EQ(window.title, c.window == std::string("TwoReaderShow1") && c.pcode == std::string("2500")
                                ? "資訊查詢"  // the check's window
                                : "轉出資料確認")
        << c.name;
    if (!c.details.empty()) {
      EXPECT_EQ(texts(window, 8), c.details) << c.name;
    }
    // The instruction sits in a different control in each of the two windows, so it is searched
    // for and not read from a fixed index.
    EXPECT_TRUE(shows(window, c.instruction)) << c.name;
  }
}

TEST_F(Confirm, TheCheckWindowOfTheFirstPinPadKindTakesDispTitleOfThreeBytesOrMore) {
  setReaderType(2);
  padCustomer(kPin);
  struct {
    const char* dispTitle;
    const char* title;
  } cases[] = {{"AB", "資訊查詢"}, {"ABC", "ABC"}, {"餘額", "餘額"},
               // Shown, not sealed: other characters as their bytes, never refused.
               {"\xE2\x80\xAE" "額餘\n", "\\xE2\\x80\\xAE額餘\\x0A"}};
  for (const auto& c : cases) {
    cardContext.DispTitle.set(c.dispTitle);
    int64_t status = page(card_DoCheckTAC(""));
    EXPECT_EQ(status, 0) << cardContext.strError.c_str();
    EXPECT_EQ(ui->lastWindow().className, "TwoReaderShow_Doinquiry2");
    EXPECT_EQ(ui->lastWindow().title, c.title);
  }
  EXPECT_TRUE(cardContext.tworeadernoverifypin);
  // The second kind's window keeps its own title.
  setReaderType(3);
  (void)card_DoCheckTAC(kPin);
  EXPECT_EQ(ui->lastWindow().title, "資訊查詢");
}

// Which types have a branch depends on the operation: 3 is refused by both inquiries, although the
// transfer and the check accept it. The inputs are all good, so 5042 can only come from the reader
// type.
TEST_F(Confirm, AReaderTypeWithoutABranchSendsNothingAndChangesNothing) {
  struct Case {
    Operation operation;
    int readerType;
  } cases[] = {
      {card_DoInquiryTAC, 3}, {card_DoInquiryTAC2, 3}, {card_DoInquiryTAC, 0},  {card_DoCheckTAC, 4},
      {card_DoTransferTAC, 0}, {card_DoNBTransferTAC, 4}, {card_DoPayTaxTAC, -1}, {card_DoPayFeeTAC, 4},
      {card_DoPayMoneyTAC, 0}, {card_GenTransferAccData, 7},
  };
  for (const auto& c : cases) {
    setReaderType(c.readerType);
    card->clearLog();
    int64_t status = page(c.operation(kPin));
    EXPECT_EQ(status, 5042) << c.readerType;
    EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");
    // The basic-data read still takes place, because the reader type is looked at only after it
    // and the checks.
    EXPECT_EQ(log(), reads);
    expectEarlierResults();
  }
  EXPECT_TRUE(ui->windows().empty());
}

// The success has overwritten the fixture's earlier results, so this test keeps its own copies and
// compares with those.
TEST_F(Confirm, AFailureAfterASuccessLeavesItsResultsReadable) {
  setReaderType(2);
  padCustomer(kPin);
  int64_t status = page(card_DoTransferTAC(""));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  // These are copies and not views: a view would follow the field and compare it with itself.
  const std::string tac(cardContext.TAC.view()), seq(cardContext.IccSeqNo.view()),
      account(cardContext.EncOutAccountNo.view()), encTac(cardContext.EncTAC.view()),
      session(cardContext.SessionTAC.view());
  padCustomer(kPin, vcard::PinPad::Answer::Cancel);
  // The account has to be one of the card's, or the run would stop at 5038 before the pad. Being a
  // different one, it would give another EncOutAccountNo if the cancelled run wrote that field.
  cardContext.TxnAccountNo.set("0050987654321005");  // another of the card's accounts
  status = page(card_DoTransferTAC(""));
  EXPECT_EQ(status, 5036);
  EXPECT_EQ(cardContext.TAC, tac);
  EXPECT_EQ(cardContext.IccSeqNo, seq);
  EXPECT_EQ(cardContext.EncOutAccountNo, account);
  EXPECT_EQ(cardContext.EncTAC, encTac);
  EXPECT_EQ(cardContext.SessionTAC, session);
}

TEST(DisplayText, AccountDateAndAmountAsTheWindowsShowThem) {
  EXPECT_EQ(text::accountDisplay("12345678", "9999999999999999"), "123/9999999999999999");
  EXPECT_EQ(text::accountDisplay("12", "1"), "12/1");
  EXPECT_EQ(text::dateDisplay("20240131235959"), "2024/01/31 23:59:59");
  struct {
    const char* signedAmount;
    const char* text;
  } amounts[] = {{"00000123456700", "1,234,567"}, {"00000012345600", "123,456"}, {"00000000100000", "1,000"},
                 {"00000000099900", "999"},       {"00000000000000", "0"},      {"00429496879600", "4,294,968,796"},
                 {"99999999999900", "999,999,999,999"}, {"100000000000", "100000000000"}};
  for (const auto& a : amounts) EXPECT_EQ(text::amountDisplay(a.signedAmount), a.text) << a.signedAmount;
}

}  // namespace
}  // namespace txn_test
