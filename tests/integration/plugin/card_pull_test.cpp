// The card pulled out as the k-th command of an operation arrives, for every
// k the operation sends (counted on a clean run first), on every road: the
// windows of each reader type, the PIN pad, the PIN change, the TAC log,
// activation and setup. Each time the page gets a failure with its message,
// the outputs of the last success stay as they were, every record on the card
// holds its old or its new content (never a third), and once the card is back
// the same operation works.
#include <iostream>
#include <map>
#include <optional>

#include "hex_bytes.h"
#include "page_session.h"
#include "virtual_card.h"

namespace page_test {
namespace {

using vcard::CardProfile;
using vcard::PinPad;

enum class Customer {
  None,
  OutBackConfirm,  // ordinary reader: the card out at +3, back at +5, confirm pressed at +7
  PadTypesPin,     // PIN pad: types the card's PIN, confirms on the reader
  PadChangesPin,   // PIN pad: the old PIN, then the new one
};

struct Operation {
  const char* name;
  const char* readerType;
  std::vector<std::string> call;                         // the page's vector
  std::vector<std::pair<std::string, std::string>> set;  // inputs the page sets first
  Customer customer = Customer::None;
  const char* confirmTitle = "確認";  // OutBackConfirm's button
  std::vector<std::string> outputs;   // what a failure must leave as the last success left it
  bool verifiedFirst = false;         // the page verifies the PIN before the call
  // A step of the setup that takes a PC/SC failure raw: the code without a message.
  bool rawSteps = false;
};

void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

const char* const kNewPin = "246810";
const std::vector<std::string> kSealed = {"TAC", "IccSeqNo", "EncOutAccountNo", "EncTAC", "SessionTAC"};

std::vector<std::pair<std::string, std::string>> transferInputs(const char* pcode) {
  return {{"PCode", pcode},           {"Amount", "1500"},
          {"FdId", "12345678"},       {"FdChkCode", "87654321"},
          {"ServerDateTime", "20240501093000"},
          {"InBankNo", "00800000"},   {"InAccountNo", "0080444455556666"},
          {"AccountNo", "0050123456789012"},
          {"FeeType", "12345"},       {"FeeName", "TAX"},
          {"MerchantId", "MERCHANT-000000000000000000001"}};
}

std::vector<std::pair<std::string, std::string>> setupInputs() {
  return {{"Key", "0123456789ABCDEF"},
          {"aPIN", test_support::hexOf(vcard::VirtualCard::pinBlock("135790"))},
          {"aSetData", "Y"},
          {"aAccountNo1", "0050777777777777"},
          {"aAuthInAccountNo0", "004011112222333300000000"}};
}

std::vector<std::pair<std::string, std::string>> plus(std::vector<std::pair<std::string, std::string>> a,
                                                      const std::vector<std::pair<std::string, std::string>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> tacLogFields() {
  std::vector<std::string> out;
  for (int i = 0; i < 10; ++i) out.push_back("TACLog" + std::to_string(i));
  return out;
}

const Operation kOperations[] = {
    {"ReadBasicData", "1", {"mth", "ReadBasicData"}, {}, Customer::None, "",
     {"CardNo", "IssuerBankNo", "CardRemark", "MasterAccountNo"}, false, false},
    {"ReadAuthInAcctNo", "1", {"mth", "ReadAuthInAcctNo"}, {}, Customer::None, "", {}, false, false},
    {"CheckCardChange", "1", {"mth", "CheckCardChange"}, {}, Customer::None, "", {"CardChange"}, false, false},
    {"VerifyPIN", "1", {"mth", "VerifyPIN", kPin}, {}, Customer::None, "", {}, false, false},
    {"VerifyPINOnThePad", "2", {"mth", "VerifyPIN", ""}, {}, Customer::PadTypesPin, "", {}, false, false},
    {"ChangePIN", "1", {"mth", "ChangePIN", kPin, kNewPin}, {}, Customer::None, "", {}, false, false},
    {"ChangePINOnThePad", "2", {"mth", "ChangePIN", "", ""}, {}, Customer::PadChangesPin, "", {}, false, false},
    {"ChangePINSecondKind", "3", {"mth", "ChangePIN", kPin, kNewPin}, {}, Customer::PadTypesPin, "", {}, false,
     false},
    {"DoLoginTAC", "1", {"mth", "DoLoginTAC"}, {}, Customer::None, "", {"SessionTAC"}, false, false},
    {"TransferOrdinaryReader", "1", {"mth", "DoTransferTAC", kPin}, transferInputs("2500"),
     Customer::OutBackConfirm, "確認", kSealed, false, false},
    {"TransferPinPadShortWindow", "2", {"mth", "DoTransferTAC", ""}, transferInputs("2521"), Customer::PadTypesPin,
     "", kSealed, false, false},
    {"TransferPinPadDetailedWindow", "2", {"mth", "DoTransferTAC", ""}, transferInputs("2500"),
     Customer::PadTypesPin, "", kSealed, false, false},
    {"TransferSecondKindShortWindow", "3", {"mth", "DoTransferTAC", kPin}, transferInputs("2522"),
     Customer::PadTypesPin, "", kSealed, false, false},
    {"TransferSecondKindDetailedWindow", "3", {"mth", "DoTransferTAC", kPin}, transferInputs("2500"),
     Customer::PadTypesPin, "", kSealed, false, false},
    {"InquiryOrdinaryReader", "1", {"mth", "DoInquiryTAC", kPin}, transferInputs("2500"), Customer::OutBackConfirm,
     "確認 OK", kSealed, false, false},
    {"TaxPaymentSecondKind", "3", {"mth", "DoPayTaxTAC", kPin}, transferInputs("2531"), Customer::PadTypesPin, "",
     kSealed, false, false},
    {"ReadTACLog", "1", {"mth", "ReadTACLog"}, {}, Customer::None, "", tacLogFields(), true, false},
    {"DoActiveTAC", "1", {"mth", "DoActiveTAC"}, {}, Customer::None, "", {"RandomNo"}, false, false},
    {"SetCardActive", "1", {"mth", "SetCardActive"}, setupInputs(), Customer::None, "", {}, false, true},
    {"SetPinActive", "1", {"mth", "SetPinActive"}, setupInputs(), Customer::None, "", {}, false, true},
    {"SetCardData", "1", {"mth", "SetCardData"}, setupInputs(), Customer::None, "", {}, false, true},
    {"ServiceApplicationPinPad", "2", {"mth", "DoATMCardSetTAC", ""},
     plus(transferInputs("2566"), {{"TransactionType", "01"}, {"ApplyKind", "B02"}}), Customer::PadTypesPin, "",
     kSealed, false, false},
};

class CardPulled : public PageSession, public ::testing::WithParamInterface<Operation> {
 protected:
  // Everything the page and the customer do before the call.
  void prepare(const Operation& o) {
    freshWindows();
    ASSERT_EQ(page({"mth", "SetReaderType", o.readerType}), "0");
    for (const auto& [name, value] : o.set) page({"set", name, value});
    BankSettings::handOutSessionKey();
    PinPad pad;
    pad.typedPin = kPin;
    pad.delay = std::chrono::milliseconds(20);
    pad.confirmDelay = std::chrono::milliseconds(20);
    card->card().removePinPad();
    if (o.verifiedFirst) {
      ASSERT_EQ(page({"mth", "VerifyPIN", kPin}), "0") << get("ErrorInfo");
    }
    const double t = ui->clock().now();
    switch (o.customer) {
      case Customer::None: break;
      case Customer::OutBackConfirm:
        ui->at(t + 3, [this] { card->remove(); });
        ui->at(t + 5, [this] { card->insert(); });
        ui->pressButton(t + 7, o.confirmTitle);
        break;
      case Customer::PadChangesPin:
        pad.newPin = kNewPin;
        card->card().setPinPad(pad);
        break;
      case Customer::PadTypesPin: card->card().setPinPad(pad); break;
    }
  }

  std::map<std::string, std::string> outputs(const Operation& o) const {
    std::map<std::string, std::string> out;
    for (const auto& name : o.outputs) out[name] = get(name);
    return out;
  }

  // Each record and the PIN as they were before, or as the whole operation
  // leaves them; nothing else.
  static void expectOldOrNew(const CardProfile& now, const CardProfile& before, const CardProfile& after) {
    EXPECT_TRUE(now.pin == before.pin || now.pin == after.pin) << "PIN " << now.pin;
    const std::pair<const char*, std::vector<vcard::Bytes> CardProfile::*> files[] = {
        {"1001", &CardProfile::records1001}, {"1002", &CardProfile::records1002}, {"0002", &CardProfile::records0002}};
    for (const auto& [file, records] : files) {
      const auto& n = now.*records;
      for (std::size_t i = 0; i < n.size(); ++i) {
        const bool old = i < (before.*records).size() && n[i] == (before.*records)[i];
        const bool whole = i < (after.*records).size() && n[i] == (after.*records)[i];
        EXPECT_TRUE(old || whole) << "file " << file << " record " << i + 1 << ": " << test_support::hexOf(n[i]);
      }
    }
  }
  static void expectSameData(const CardProfile& a, const CardProfile& b) {
    EXPECT_EQ(a.pin, b.pin);
    EXPECT_EQ(a.records1001, b.records1001);
    EXPECT_EQ(a.records1002, b.records1002);
    EXPECT_EQ(a.records0002, b.records0002);
  }
};

TEST_P(CardPulled, AtEveryCommandFailsCleanlyAndWorksOnceBack) {
  const Operation& o = GetParam();
  const CardProfile before = card->card().profile();

  // A clean run: how many commands the operation sends, what it leaves.
  prepare(o);
  card->card().clearLog();
  ASSERT_EQ(page(o.call), "0") << get("ErrorInfo");
  const std::size_t count = commandsSent();
  ASSERT_GT(count, 0u);
  const CardProfile after = card->card().profile();
  auto lastSuccess = outputs(o);
  std::map<std::string, std::size_t> seen;  // what the page got, for the log

  for (std::size_t k = 1; k <= count; ++k) {
    SCOPED_TRACE("pulled at command " + std::to_string(k) + " of " + std::to_string(count));
    card->card().replaceProfile(before);
    prepare(o);
    const std::string messageBefore = get("ErrorInfo");
    card->card().clearLog();
    card->leaveAtCommand(static_cast<int>(k));
    const std::string status = page(o.call);
    const std::string message = get("ErrorInfo");

    EXPECT_NE(status, "0") << message;
    ++seen[status + " " + (message == messageBefore ? "(ErrorInfo as it was)" : message)];
    EXPECT_EQ(commandsSent(), k - 1) << "the card answered past its pull";
    if (message == messageBefore) {
      // Only a raw setup step leaves ErrorInfo as it was, with a PC/SC code.
      EXPECT_TRUE(o.rawSteps && std::stoll(status) < 0) << status << " without a message";
    } else {
      EXPECT_NE(message, kSuccess) << status;
    }
    EXPECT_EQ(outputs(o), lastSuccess);
    expectOldOrNew(card->card().profile(), before, after);

    // Back in: the page connects again and the same operation goes through.
    card->leaveAtCommand(0);
    ASSERT_TRUE(card->insert());
    ASSERT_EQ(page({"mth", "ConnectCard"}), "0") << get("ErrorInfo");
    prepare(o);
    ASSERT_EQ(page(o.call), "0") << get("ErrorInfo");
    expectSameData(card->card().profile(), after);
    lastSuccess = outputs(o);
  }
  for (const auto& [answer, times] : seen) std::cout << o.name << ": " << times << " x " << answer << "\n";
}

INSTANTIATE_TEST_SUITE_P(Page, CardPulled, ::testing::ValuesIn(kOperations),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace page_test
