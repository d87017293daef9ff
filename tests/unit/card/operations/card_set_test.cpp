// The service application (DoATMCardSetTAC) on the virtual card: its checks
// in order, each reader type's road with its window, the 61 bytes of its TAC
// data, and the codes that have no window on a PIN-pad reader.
#include "transaction_fixture.h"
#include "page_status.h"

using test_support::page;

namespace txn_test {
namespace {

using vcard::PadStep;

// Starts each test from an application that passes every check, so that a test changes only the
// field it is about.
class CardSet : public TransactionTest {
 protected:
  void SetUp() override {
    // The base runs first, so the three fields below stand over whatever it puts in cardContext.
    TransactionTest::SetUp();
    cardContext.PCode.set("2566");
    cardContext.TransactionType.set("12");
    cardContext.ApplyKind.set("A01");
  }
  int64_t run(const char* pin = kPin) {
    int64_t status = page(card_DoATMCardSetTAC(pin));
    return status;
  }
  // Rebuilds the expected TAC data from cardContext as it is at the call, so a test that changes a
  // field must do so before calling this. The fields take 4 + 14 + 16 + 8 + 14 + 2 + 3 = 61
  // characters, and their order is part of what is signed.
  std::string data() const {
    const CardContext& c = cardContext;
    return in(c.PCode) + in(c.Amount) + in(c.TxnAccountNo) + in(c.FdChkCode) + in(c.ServerDateTime) +
           in(c.TransactionType) + in(c.ApplyKind);
  }
  // A case of a table on a fresh card and context.
  void fresh() {
    // TearDown closes the SetUp that gtest ran, or the one of the case before; gtest's own
    // TearDown closes the last. The fixture object stays the same between cases, so reads is
    // emptied by hand.
    TearDown();
    reads.clear();
    SetUp();
  }
  // Looks for a control whose whole text is equal, wherever it stands in the window.
  static bool shows(const tk::headless::WindowRecord& window, const std::string& text) {
    for (const auto& control : window.controls)
      if (control.text == text) return true;
    return false;
  }
};

TEST_F(CardSet, ChecksInOrderTheFirstFailureOnly) {
  // The order shows where two faults are set at once: with both Amount and TxnAccountNo wrong the
  // answer is 5051, so the amount is checked first. Codes 5071 and 5072 have no text of their own
  // and appear in hex, 5071 as 13cf.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int64_t status;
    const char* message;
  } cases[] = {
      {"PCode", [] { cardContext.PCode.set("256"); }, 5047, " PCode is not valid. (5047)"},
      {"Amount and AccountNo", [] { cardContext.Amount.set("1"); cardContext.TxnAccountNo.set("1"); }, 5051,
       " Amount is not valid. (5051)"},
      {"AccountNo", [] { cardContext.TxnAccountNo.set("005012345678901"); }, 5046, " AccountNo is not valid. (5046)"},
      {"FdChkCode", [] { cardContext.FdChkCode.set("876543210"); }, 5045, " FdChkCode is not valid. (5045)"},
      {"ServerDateTime", [] { cardContext.ServerDateTime.set(""); }, 5052, " ServerDateTime is not valid. (5052)"},
      // Before the session-key step: a session key that would fail does not show.
      {"TransactionType before the session key",
       [] { cardContext.TransactionType.set("123"); card_put_SessionKey(""); }, 5071, "Other Error! (13cf)"},
      {"ApplyKind", [] { cardContext.ApplyKind.set("A0"); }, 5072, "Other Error! (13d0)"},
      {"session key", [] { card_put_SessionKey(""); }, 5043, " SessionKey is not valid. (5043)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fresh context the short PCode of the first case would stay, and every later case
    // would end with 5047.
    fresh();
    c.arrange();
    EXPECT_EQ(run(), c.status);
    EXPECT_STREQ(cardContext.strError.c_str(), c.message);
    EXPECT_EQ(log(), reads);  // the card read, nothing more
    EXPECT_TRUE(ui->windows().empty());
    expectEarlierResults();
  }
}

TEST_F(CardSet, APinTextThatDoesNotFitIsRefusedBeforeTheCardIsRead) {
  // Seventeen characters, one more than fits; the empty log shows that not even the card's reads
  // were sent.
  EXPECT_EQ(run("12345678901234567"), 6002);
  EXPECT_TRUE(log().empty());
  // Neither FdId nor the card's accounts matter here.
  cardContext.FdId.set("");
  // Sixteen digits, so the form check passes; the account is not compared with those on the card.
  cardContext.TxnAccountNo.set("9999999999999999");
  cardContext.ReaderType = 3;
  padCustomer(kPin);
  EXPECT_EQ(run(), 0) << cardContext.strError.c_str();
}

TEST_F(CardSet, OrdinaryReaderConfirmsInTransferdlgWithTheApplicationsTexts) {
  setReaderType(1);
  outBackAndPress("確認");
  // Taken before the run, because the results are checked against the number the card held at the
  // start.
  const uint32_t seqNo = card->profile().iccSeqNo;
  ASSERT_EQ(run(), 0) << cardContext.strError.c_str();
  ASSERT_EQ(data().size(), 61u);
  // Once the customer confirms, the card is selected and the PIN verified, then the same reads are
  // repeated, and the TAC command goes last.
  const std::vector<std::string> afterConfirm{kSelectAid, verifyWithBlock("1234FFFFFFFFFFFF")};
  EXPECT_EQ(log(), reads + afterConfirm + reads + std::vector<std::string>{tacCommand(data())});
  // The first 8 hex digits are the command header; the next two are the data length, 3D for 61
  // bytes.
  EXPECT_EQ(tacCommand(data()).substr(8, 2), "3D");
  const auto& w = ui->windows().front();
  EXPECT_EQ(w.className, "transferdlg");
  EXPECT_EQ(w.title, "轉出資料確認");
  const std::vector<std::string> details{"轉出帳號", "005/0050123456789012", "交易類別", "12",
                                         "交易日期", "2024/01/31 23:59:59",  "申辦業務", "A01"};
  // Labels and values alternate, so even positions are labels. The account appears behind its
  // first three digits and a slash, and 20240131235959 appears as a date and a time.
  for (std::size_t i = 0; i < details.size(); ++i) EXPECT_EQ(w.controls.at(i).text, details[i]);
  expectSealedResults(data(), seqNo);
}

TEST_F(CardSet, PinPadReadersHaveAWindowFor2566Only) {
  // On type 2 the PIN is typed on the pad, so no verify command is logged. On type 3 the page's
  // PIN goes out as a verify, and the pad only confirms.
  struct Case {
    int readerType;
    const char* pcode;
    const char* window;  // "" for none
    std::vector<std::string> afterReads;
    std::vector<PadStep> pad;
    int64_t status;
  } cases[] = {
      {2, "2566", "TwoReaderShow5", {"TAC"}, {PadStep::Pin, PadStep::Confirm}, 0},
      {3, "2566", "TwoReaderShow1", {verifyWithBlock("1234FFFFFFFFFFFF"), "TAC"}, {PadStep::Confirm}, 0},
      // No branch: nothing sent, nothing cut from the last answer as results.
      {2, "2500", "", {}, {}, kStatusBadReaderType},
      {3, "2521", "", {}, {}, kStatusBadReaderType},
      {4, "2566", "", {}, {}, kStatusBadReaderType},
      {0, "2566", "", {}, {}, kStatusBadReaderType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.readerType) + " " + c.pcode);
    fresh();
    setReaderType(c.readerType);
    cardContext.PCode.set(c.pcode);
    padCustomer(kPin);
    const uint32_t seqNo = card->profile().iccSeqNo;
    EXPECT_EQ(run(), c.status) << cardContext.strError.c_str();
    // The card is read in every case, so a reader type and code without a branch are refused after
    // the reads, before a window opens or a command is sent.
    std::vector<std::string> expected = reads;
    // "TAC" stands for the command in the table, since its data depends on the PCode this case has
    // just set.
    for (const auto& s : c.afterReads) expected.push_back(s == "TAC" ? tacCommand(data()) : s);
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(card->padLog(), c.pad);
    if (*c.window) {
      ASSERT_EQ(ui->windows().size(), 1u);
      const auto& w = ui->windows().front();
      EXPECT_EQ(w.className, c.window);
      EXPECT_EQ(w.title, "轉出資料確認");
      if (c.readerType == 3) {
        EXPECT_TRUE(shows(w, "並 依 照 字 幕 顯 示 需 要 按 讀 卡 機 上"));
      }
      expectSealedResults(data(), seqNo);
    } else {
      EXPECT_TRUE(ui->windows().empty());
      EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");
      expectEarlierResults();
    }
  }
}

}  // namespace
}  // namespace txn_test
