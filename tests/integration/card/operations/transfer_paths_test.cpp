// A transfer by each reader type's road, through pcscd and the virtual card:
// the card's commands in order, the window that opened, what the customer was
// asked on the PIN pad, when the call returned, and the results against the
// bank's own computation. Then the ways a transfer ends early.
#include <functional>

#include "card_transactions.h"
#include "cardops_fixture.h"
#include "page_status.h"

using test_support::page;

namespace cardops_test {
namespace {

using Operation = std::function<CardOutcome(const char*)>;
using vcard::PinPad;

// The card's commands after the operation's first card_ReadBasicData.
enum class Step { Select, VerifyPin, VerifyOnPad, Reads, Tac };

enum class Customer {
  OutBackConfirm,       // ordinary reader: card out at 3, back at 5, confirm at 7
  OtherCardBack,        // the same, with another card (same PIN) put back
  Cancels,              // ordinary reader: cancel at 4
  DoesNothing,          // ordinary reader: the countdown runs out
  PadConfirms,          // PIN pad: types the card's PIN, confirms
  PadWrongPin,          // PIN pad: types a wrong PIN
  PadCancels,           // PIN pad: the PIN right, then Cancel on the reader
  PadNoAnswer,          // PIN pad: the PIN right, then no answer until the reader gives up
  PadNoPin,             // PIN pad: no PIN typed until the reader gives up
};

struct PathCase {
  const char* name;
  const char* readerType;
  const char* pcode;
  const char* pinText;  // the method's argument
  Operation operation;
  Customer customer;
  const char* window;  // class of the window that opened
  std::vector<Step> steps;
  std::vector<PadStep> pad;
  int64_t status;
  const char* message;  // ErrorInfo
  double endsAt;        // virtual time when the call returns
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class TransferPath : public CardOpsThroughPcscd, public ::testing::WithParamInterface<PathCase> {
 protected:
  void script(Customer customer) {
    switch (customer) {
      case Customer::OutBackConfirm: cardOutAndBackThenPress("確認"); break;
      case Customer::OtherCardBack: {
        vcard::CardProfile other = vcard::testsupport::namedProfile("other");
        other.pin = kPin;
        cardOutAndBackThenPress("確認", other);
        break;
      }
      case Customer::Cancels: ui->pressButton(4, "取消"); break;
      case Customer::DoesNothing: break;
      case Customer::PadConfirms: padCustomer(kPin); break;
      case Customer::PadWrongPin: padCustomer("4321"); break;
      case Customer::PadCancels: padCustomer(kPin, PinPad::Answer::Cancel); break;
      case Customer::PadNoAnswer: padCustomer(kPin, PinPad::Answer::Timeout); break;
      case Customer::PadNoPin: padCustomer(kPin, PinPad::Answer::Confirm, PinPad::Outcome::Timeout); break;
    }
  }
  std::vector<std::string> expected(const PathCase& c) const {
    std::vector<std::string> out = reads;  // the operation reads the card first
    for (Step s : c.steps) {
      switch (s) {
        case Step::Select: out.push_back(kSelectAid); break;
        case Step::VerifyPin: out.push_back(verifyWithPin(c.pinText)); break;
        case Step::VerifyOnPad: out.push_back(kVerifyOnPad); break;
        case Step::Reads: out = out + reads; break;
        case Step::Tac: out.push_back(tacCommand(test_support::transferTacData(inputs))); break;
      }
    }
    return out;
  }
};

TEST_P(TransferPath, CardCommandsWindowAndResults) {
  const PathCase& c = GetParam();
  setReaderType(c.readerType);
  inputs.PCode = c.pcode;
  setInputs(inputs);
  const uint32_t seqNo = card->card().profile().iccSeqNo;
  script(c.customer);

  int64_t status = page(c.operation(c.pinText));

  EXPECT_EQ(status, c.status) << cardContext.strError.c_str();
  EXPECT_STREQ(cardContext.strError.c_str(), c.message);
  EXPECT_EQ(log(), expected(c));
  EXPECT_EQ(card->card().padLog(), c.pad);
  ASSERT_FALSE(ui->windows().empty());
  EXPECT_EQ(ui->windows().front().className, c.window);
  EXPECT_DOUBLE_EQ(now(), c.endsAt);
  if (c.status == 0) {
    expectSealedResults(test_support::transferTacData(inputs), seqNo);
  } else {
    expectEarlierResults();
  }
}

const Operation kTransfer = card_DoTransferTAC;
const Operation kNBTransfer = card_DoNBTransferTAC;
const char* const kOk = "Command successful. (0)";
const char* const kPadTimeout = "User confirm time out (2nd gen reader input pin). (5037)";

const PathCase kPaths[] = {
    // Ordinary reader: the dialog, the 1-second wait, a new connection, the PIN
    // checked here, the same card read again, then the TAC.
    {"OrdinaryReaderOutBackConfirm", "1", "2500", kPin, kTransfer, Customer::OutBackConfirm, "transferdlg",
     {Step::Select, Step::VerifyPin, Step::Reads, Step::Tac}, {}, 0, kOk, 8.0},
    {"OrdinaryReaderCancel", "1", "2500", kPin, kTransfer, Customer::Cancels, "transferdlg", {Step::Select}, {}, 5036,
     "User Cancel to do Txn Tac. (5036)", 5.0},
    {"OrdinaryReaderCountdownRunsOut", "1", "2500", kPin, kTransfer, Customer::DoesNothing, "transferdlg",
     {Step::Select}, {}, 5037, "User confirm time out (2nd gen reader input pin). (5037)", 30.0},
    {"OrdinaryReaderAnotherCardPutBack", "1", "2500", kPin, kTransfer, Customer::OtherCardBack, "transferdlg",
     {Step::Select, Step::VerifyPin, Step::Reads}, {}, 5035, "Card is Changed or Remove. (5035)", 8.0},
    {"OrdinaryReaderWrongPin", "1", "2500", "9999", kTransfer, Customer::OutBackConfirm, "transferdlg",
     {Step::Select, Step::VerifyPin}, {}, 5031, "PIN Error. (5031)", 8.0},
    // PIN-pad readers: the window sends the commands at its third tick.
    {"PinPadShortWindowSendsTheTacAlone", "2", "2521", "", kTransfer, Customer::PadConfirms,
     "TwoReaderShow_DoTransfer2", {Step::Tac}, {PadStep::Pin, PadStep::Confirm}, 0, kOk, 2.0},
    {"PinPadShortWindowOfTheNBTransfer", "2", "2524", "", kNBTransfer, Customer::PadConfirms, "TwoReaderShow5",
     {Step::Tac}, {PadStep::Pin, PadStep::Confirm}, 0, kOk, 2.0},
    {"PinPadDetailedWindowVerifiesOnThePad", "2", "2500", "", kTransfer, Customer::PadConfirms, "TwoReaderShowN",
     {Step::VerifyOnPad, Step::Tac}, {PadStep::Pin, PadStep::Confirm}, 0, kOk, 2.0},
    {"PinPadWrongPin", "2", "2521", "", kTransfer, Customer::PadWrongPin, "TwoReaderShow_DoTransfer2", {Step::Tac},
     {PadStep::Pin}, 5031, "PIN Error. (5031)", 2.0},
    {"PinPadCustomerCancelsOnTheReader", "2", "2500", "", kTransfer, Customer::PadCancels, "TwoReaderShowN",
     {Step::VerifyOnPad, Step::Tac}, {PadStep::Pin, PadStep::Confirm}, 5036, "User Cancel to do Txn Tac. (5036)", 2.0},
    {"SecondKindShortWindow", "3", "2522", kPin, kTransfer, Customer::PadConfirms, "TwoReaderShow1",
     {Step::VerifyPin, Step::Tac}, {PadStep::Confirm}, 0, kOk, 2.0},
    {"SecondKindDetailedWindow", "3", "2500", kPin, kTransfer, Customer::PadConfirms, "TwoReaderShowN",
     {Step::VerifyPin, Step::Tac}, {PadStep::Confirm}, 0, kOk, 2.0},
    {"SecondKindWrongPinSendsNoTac", "3", "2500", "9999", kTransfer, Customer::PadConfirms, "TwoReaderShowN",
     {Step::VerifyPin}, {}, 5031, "PIN Error. (5031)", 2.0},
    {"SecondKindCustomerCancelsOnTheReader", "3", "2523", kPin, kTransfer, Customer::PadCancels, "TwoReaderShow1",
     {Step::VerifyPin, Step::Tac}, {PadStep::Confirm}, 5036, "User Cancel to do Txn Tac. (5036)", 2.0},
    // The reader gives up waiting (64 00), on the PIN or on the confirmation: the customer's timeout.
    {"SecondKindNoAnswerOnTheReader", "3", "2500", kPin, kTransfer, Customer::PadNoAnswer, "TwoReaderShowN",
     {Step::VerifyPin, Step::Tac}, {PadStep::Confirm}, 5037, kPadTimeout, 2.0},
    {"PinPadNoAnswerOnTheReader", "2", "2521", "", kTransfer, Customer::PadNoAnswer, "TwoReaderShow_DoTransfer2",
     {Step::Tac}, {PadStep::Pin, PadStep::Confirm}, 5037, kPadTimeout, 2.0},
    {"PinPadNoPinTyped", "2", "2500", "", kTransfer, Customer::PadNoPin, "TwoReaderShowN", {Step::VerifyOnPad},
     {PadStep::Pin}, 5037, kPadTimeout, 2.0},
};

INSTANTIATE_TEST_SUITE_P(Transfer, TransferPath, ::testing::ValuesIn(kPaths),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace cardops_test
