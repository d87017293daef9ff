// Each transaction by each reader type's road on the virtual card: the card's
// commands in order after the first read, the window that opened, what the
// customer was asked on the PIN pad, the status and its message, when the
// call returned, and the results against the card's TAC and the bank's MACs.
#include "transaction_fixture.h"
#include "page_status.h"

using test_support::page;

namespace txn_test {
namespace {

using vcard::PadStep;
using vcard::PinPad;

// The card's commands after the transaction's first card_ReadBasicData.
enum class Step { Select, VerifyPin, VerifyRemembered, VerifyOnPad, Reads, Tac };

// Paths::script turns each value into actions scheduled before the operation starts. None
// schedules nothing, so a window runs to the end of its countdown, as TransferCountdownRanOut
// expects at 30 seconds; it also serves the rows in which no window opens.
enum class Customer {
  None,
  OutBackConfirm,   // ordinary reader: out at 3, back at 5, confirm at 7
  OtherCardBack,    // the same with another card (whose PIN is the same) put back
  Cancels,          // ordinary reader: cancel at 4
  PadConfirms,      // PIN pad: types the card's PIN, confirms on the reader
  PadWrongPin,
  PadCancels,       // the PIN right, then Cancel on the reader
};

// Picks the order in which dataOf joins the context's fields into the text under the TAC. Order
// matters as much as content: Inquiry and Check hold the same three fields and differ only in
// their order.
enum class Data { Inquiry, Check, Transfer, Tax, Fee, Purchase };

// One row of kPaths, filled by position, so a new field belongs at the end with a default, as
// cardPin has; otherwise each row must change.
struct PathCase {
  const char* name;
  Operation operation;
  int readerType;
  const char* pcode;
  // Handed to the operation as the page's PIN, and also the PIN that a VerifyPin step expects in
  // the card's command. It must not be longer than 16 characters, see blockOf.
  const char* pinText;
  Customer customer;
  // Must not be null, since the test reads its first character. It also decides the button labels
  // in script: "CheckCardEvent" selects the bilingual ones.
  const char* window;  // class of the first window, "" for none
  // Leaves out the first read, which expected() puts in front of every row.
  std::vector<Step> steps;
  std::vector<PadStep> pad;
  // Zero sends the test to the checks of sealed results, any other value to expectEarlierResults.
  int64_t status;
  const char* message;
  // Seconds on the test's clock when the call returns. A confirm at 7 ends at 8.0 and a cancel at
  // 4 ends at 5.0, each a second after the button.
  double endsAt;
  // Counts only where the steps contain Tac or the status is 0; in a cancelled row such as
  // TransferCancelled it has no effect.
  Data data;
  const char* cardPin = nullptr;  // the card's PIN when not the default card's
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in PathCase's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Put into the context before every operation. Being different from the page PINs "9999" and
// "5555" in the table, it lets the verify command show which of the two PINs was used.
const char* const kRemembered = "8642";  // Pin, the PIN of an earlier verification

class Paths : public TransactionTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    other = std::make_unique<vcard::VirtualCard>(profileNamed("other"));
    vcard::CardProfile p = other->profile();
    p.pin = kPin;
    other->replaceProfile(p);
  }
  void script(Customer customer, const std::string& window) {
    // The inquiry's window has its buttons in two languages.
    const bool inquiry = window == "CheckCardEvent";
    const char* confirm = inquiry ? "確認 OK" : "確認";
    switch (customer) {
      case Customer::None: break;
      case Customer::OutBackConfirm: outBackAndPress(confirm); break;
      case Customer::OtherCardBack: outBackAndPress(confirm, other.get()); break;
      case Customer::Cancels: ui->pressButton(4, inquiry ? "取消 Cancel" : "取消"); break;
      case Customer::PadConfirms: padCustomer(kPin); break;
      case Customer::PadWrongPin: padCustomer("4321"); break;
      case Customer::PadCancels: padCustomer(kPin, PinPad::Answer::Cancel); break;
    }
  }
  // What each kind of transaction seals: the set-up's inputs with the case's PCode.
  std::string dataOf(const PathCase& c) const {
    test_support::TransferInputs in = inputs;
    in.PCode = c.pcode;
    const std::string amount = test_support::signedAmount(in.amount);
    switch (c.data) {
      case Data::Inquiry: return in.PCode + in.FdChkCode + in.AccountNo;
      case Data::Check: return in.PCode + in.AccountNo + in.FdChkCode;
      case Data::Transfer: return test_support::transferTacData(in);
      case Data::Tax:
        return in.PCode + amount + in.FdId + in.FdChkCode + in.ServerDateTime + in.FeeType + in.AccountNo +
               in.InAccountNo;
      case Data::Fee: return in.PCode + amount + in.FdId + in.FdChkCode + in.ServerDateTime + in.AccountNo;
      case Data::Purchase:
        return in.PCode + amount + in.FdId + in.FdChkCode + in.ServerDateTime + in.MerchantId + in.AccountNo;
    }
    return {};
  }
  std::vector<std::string> expected(const PathCase& c) const {
    std::vector<std::string> out = reads;  // the transaction reads the card first
    for (Step s : c.steps) {
      switch (s) {
        case Step::Select: out.push_back(kSelectAid); break;
        case Step::VerifyPin: out.push_back(verifyWithPin(c.pinText)); break;
        case Step::VerifyRemembered: out.push_back(verifyWithPin(kRemembered)); break;
        case Step::VerifyOnPad: out.push_back(kVerifyOnPad); break;
        case Step::Reads: out = out + reads; break;
        case Step::Tac: out.push_back(tacCommand(dataOf(c))); break;
      }
    }
    return out;
  }

  // Owned here for the whole test, because script passes only a raw pointer to it.
  std::unique_ptr<vcard::VirtualCard> other;
};

TEST_P(Paths, CardCommandsWindowAndResults) {
  const PathCase& c = GetParam();
  setReaderType(c.readerType);
  cardContext.PCode.set(c.pcode);
  cardContext.Pin.set(kRemembered);
  const uint32_t seqNo = card->profile().iccSeqNo;
  script(c.customer, c.window);
  if (c.cardPin) {
    vcard::CardProfile p = card->profile();
    p.pin = c.cardPin;
    card->replaceProfile(p);
  }

  int64_t status = page(c.operation(c.pinText));

  EXPECT_EQ(status, c.status) << cardContext.strError.c_str();
  EXPECT_STREQ(cardContext.strError.c_str(), c.message);
  // The card put back in place of the first gets the commands after it.
  std::vector<std::string> sent = log();
  for (const auto& apdu : other->apduLog()) sent.push_back(hexOf(apdu));
  EXPECT_EQ(sent, expected(c));
  EXPECT_EQ(card->padLog(), c.pad);
  if (*c.window) {
    ASSERT_FALSE(ui->windows().empty());
    EXPECT_EQ(ui->windows().front().className, c.window);
  } else {
    EXPECT_TRUE(ui->windows().empty());
  }
  EXPECT_DOUBLE_EQ(now(), c.endsAt);
  if (c.status == 0) {
    expectSealedResults(dataOf(c), seqNo);
  } else {
    expectEarlierResults();
  }
}

// The nine operations share one signature that takes the page's PIN text, which lets a single test
// body run them all.
const Operation kInquiry = card_DoInquiryTAC;
const Operation kInquiry2 = card_DoInquiryTAC2;
const Operation kCheck = card_DoCheckTAC;
const Operation kTransfer = card_DoTransferTAC;
const Operation kNB = card_DoNBTransferTAC;
const Operation kAccData = card_GenTransferAccData;
const Operation kTax = card_DoPayTaxTAC;
const Operation kFee = card_DoPayFeeTAC;
const Operation kPurchase = card_DoPayMoneyTAC;
using S = Step;
using C = Customer;
// These three lists must stay above kPaths: objects at namespace scope are initialized in order
// within a file, and the table copies them.
const std::vector<PadStep> kNoPad;
const std::vector<PadStep> kPinAndConfirm{PadStep::Pin, PadStep::Confirm};
// Expected with reader type 3, where the PIN is verified by command and the pad asks only for the
// confirmation.
const std::vector<PadStep> kConfirmOnly{PadStep::Confirm};

// Reader type and PCode together decide the window and the commands. A transfer on type 2 with
// "2522" opens the short window and sends only the TAC command, while "2525" opens TwoReaderShowN,
// which verifies on the pad first. On type 3 both kinds of window send VerifyPin before Tac, and a
// wrong PIN stops there.
const PathCase kPaths[] = {
    // Ordinary reader: the window, a second's wait, a new connection, the PIN
    // checked here, the card read again, then the TAC command.
    {"TransferConfirmed", kTransfer, 1, "2500", kPin, C::OutBackConfirm, "transferdlg",
     {S::Select, S::VerifyPin, S::Reads, S::Tac}, kNoPad, 0, kOk, 8.0, Data::Transfer},
    {"TransferCancelled", kTransfer, 1, "2500", kPin, C::Cancels, "transferdlg", {S::Select}, kNoPad, 5036,
     "User Cancel to do Txn Tac. (5036)", 5.0, Data::Transfer},
    {"TransferCountdownRanOut", kTransfer, 1, "2500", kPin, C::None, "transferdlg", {S::Select}, kNoPad, 5037,
     "User confirm time out (2nd gen reader input pin). (5037)", 30.0, Data::Transfer},
    {"TransferAnotherCardPutBack", kTransfer, 1, "2500", kPin, C::OtherCardBack, "transferdlg",
     {S::Select, S::VerifyPin, S::Reads}, kNoPad, 5035, "Card is Changed or Remove. (5035)", 8.0, Data::Transfer},
    {"TransferWrongPin", kTransfer, 1, "2500", "9999", C::OutBackConfirm, "transferdlg", {S::Select, S::VerifyPin},
     kNoPad, 5031, "PIN Error. (5031)", 8.0, Data::Transfer},
    {"AccountDataConfirmed", kAccData, 1, "2500", kPin, C::OutBackConfirm, "transferaccdlg",
     {S::Select, S::VerifyPin, S::Reads, S::Tac}, kNoPad, 0, kOk, 8.0, Data::Transfer},
    {"TaxConfirmed", kTax, 1, "2531", kPin, C::OutBackConfirm, "transferdlg", {S::Select, S::VerifyPin, S::Reads, S::Tac},
     kNoPad, 0, kOk, 8.0, Data::Tax},
    {"FeeConfirmed", kFee, 1, "2561", kPin, C::OutBackConfirm, "transferdlg", {S::Select, S::VerifyPin, S::Reads, S::Tac},
     kNoPad, 0, kOk, 8.0, Data::Fee},
    {"PurchaseConfirmed", kPurchase, 1, "2541", kPin, C::OutBackConfirm, "transferdlg",
     {S::Select, S::VerifyPin, S::Reads, S::Tac}, kNoPad, 0, kOk, 8.0, Data::Purchase},
    {"InquiryConfirmed", kInquiry, 1, "2500", kPin, C::OutBackConfirm, "CheckCardEvent",
     {S::Select, S::VerifyPin, S::Reads, S::Tac}, kNoPad, 0, kOk, 8.0, Data::Inquiry},
    {"InquiryCancelledVerifiesNoPin", kInquiry, 1, "2500", kPin, C::Cancels, "CheckCardEvent", {S::Select},
     kNoPad, 5036, "User Cancel to do Txn Tac. (5036)", 5.0, Data::Inquiry},
    {"InquiryAnotherCardPutBack", kInquiry, 1, "2500", kPin, C::OtherCardBack, "CheckCardEvent",
     {S::Select, S::VerifyPin, S::Reads}, kNoPad, 5035, "Card is Changed or Remove. (5035)", 8.0, Data::Inquiry},
    {"Inquiry2VerifiesThenSends", kInquiry2, 1, "2500", kPin, C::None, "", {S::VerifyPin, S::Tac}, kNoPad, 0, kOk, 0.0,
     Data::Inquiry},
    {"CheckSendsWithoutAPin", kCheck, 1, "2500", kPin, C::None, "", {S::Tac}, kNoPad, 5033, "PIN is not verifyed. (5033)",
     0.0, Data::Check},
    // PIN-pad reader: the window sends the commands at its third tick.
    {"TransferShortWindow", kTransfer, 2, "2522", "", C::PadConfirms, "TwoReaderShow_DoTransfer2", {S::Tac},
     kPinAndConfirm, 0, kOk, 2.0, Data::Transfer},
    {"NBTransferShortWindow", kNB, 2, "2522", "", C::PadConfirms, "TwoReaderShow5", {S::Tac}, kPinAndConfirm, 0, kOk,
     2.0, Data::Transfer},
    {"TransferDetailedWindow", kTransfer, 2, "2525", "", C::PadConfirms, "TwoReaderShowN", {S::VerifyOnPad, S::Tac},
     kPinAndConfirm, 0, kOk, 2.0, Data::Transfer},
    {"NBTransferDetailedWindow", kNB, 2, "2525", "", C::PadConfirms, "TwoReaderShowN", {S::VerifyOnPad, S::Tac},
     kPinAndConfirm, 0, kOk, 2.0, Data::Transfer},
    {"PurchaseShortWindow", kPurchase, 2, "2541", "", C::PadConfirms, "TwoReaderShow_DoTransfer2", {S::Tac},
     kPinAndConfirm, 0, kOk, 2.0, Data::Purchase},
    {"PurchaseDetailedWindow", kPurchase, 2, "2542", "", C::PadConfirms, "TwoReaderShowN", {S::VerifyOnPad, S::Tac},
     kPinAndConfirm, 0, kOk, 2.0, Data::Purchase},
    {"FeeShortWindow", kFee, 2, "2564", "", C::PadConfirms, "TwoReaderShow_DoTransfer2", {S::Tac}, kPinAndConfirm, 0,
     kOk, 2.0, Data::Fee},
    {"TaxDetailedWindow", kTax, 2, "2500", "", C::PadConfirms, "TwoReaderShowN", {S::VerifyOnPad, S::Tac},
     kPinAndConfirm, 0, kOk, 2.0, Data::Tax},
    {"InquirySendsAtOnce", kInquiry, 2, "2500", "", C::PadConfirms, "", {S::Tac}, kPinAndConfirm, 0, kOk, 0.0,
     Data::Inquiry},
    {"CheckInItsWindow", kCheck, 2, "2500", "", C::PadConfirms, "TwoReaderShow_Doinquiry2", {S::Tac}, kPinAndConfirm, 0,
     kOk, 2.0, Data::Check},
    {"PadWrongPin", kTransfer, 2, "2521", "", C::PadWrongPin, "TwoReaderShow_DoTransfer2", {S::Tac}, {PadStep::Pin},
     5031, "PIN Error. (5031)", 2.0, Data::Transfer},
    {"PadCancelledOnTheReader", kTransfer, 2, "2525", "", C::PadCancels, "TwoReaderShowN", {S::VerifyOnPad, S::Tac},
     kPinAndConfirm, 5036, "User Cancel to do Txn Tac. (5036)", 2.0, Data::Transfer},
    // The second kind of PIN-pad reader: the window verifies the page's PIN.
    {"SecondKindShortWindow", kTransfer, 3, "2522", kPin, C::PadConfirms, "TwoReaderShow1", {S::VerifyPin, S::Tac},
     kConfirmOnly, 0, kOk, 2.0, Data::Transfer},
    {"SecondKindDetailedWindow", kTransfer, 3, "2500", kPin, C::PadConfirms, "TwoReaderShowN", {S::VerifyPin, S::Tac},
     kConfirmOnly, 0, kOk, 2.0, Data::Transfer},
    {"SecondKindWrongPinSendsNoTac", kTransfer, 3, "2500", "9999", C::PadConfirms, "TwoReaderShowN", {S::VerifyPin},
     kNoPad, 5031, "PIN Error. (5031)", 2.0, Data::Transfer},
    {"SecondKindCancelledOnTheReader", kFee, 3, "2564", kPin, C::PadCancels, "TwoReaderShow1", {S::VerifyPin, S::Tac},
     kConfirmOnly, 5036, "User Cancel to do Txn Tac. (5036)", 2.0, Data::Fee},
    // The tax payment's detailed window verifies the remembered PIN, not the page's.
    {"TaxDetailedWindowVerifiesTheRememberedPin", kTax, 3, "2500", "5555", C::PadConfirms, "TwoReaderShowN",
     {S::VerifyRemembered, S::Tac}, kConfirmOnly, 0, kOk, 2.0, Data::Tax, kRemembered},
    {"TaxShortWindowVerifiesThePagesPin", kTax, 3, "2531", kPin, C::PadConfirms, "TwoReaderShow1", {S::VerifyPin, S::Tac},
     kConfirmOnly, 0, kOk, 2.0, Data::Tax},
    {"CheckSecondKind", kCheck, 3, "2500", kPin, C::PadConfirms, "TwoReaderShow1", {S::VerifyPin, S::Tac}, kConfirmOnly,
     0, kOk, 2.0, Data::Check},
};

// The row's name becomes the end of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Transactions, Paths, ::testing::ValuesIn(kPaths),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace txn_test
