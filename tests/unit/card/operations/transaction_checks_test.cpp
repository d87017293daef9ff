// Each transaction's checks, in their order: with every input from the n-th
// on spoiled, the n-th one's code comes back; nothing goes to the card after
// the read, no window opens, and the earlier results stay. With every
// checked input good the sequence reaches the reader type, and an unbranched
// one gives 5042 without a TAC command: so the inputs left spoiled all
// along ("unchecked") are indeed not checked.
#include "transaction_fixture.h"
#include "page_status.h"

using test_support::page;

namespace txn_test {
namespace {

using Field = Text256 CardContext::*;

// One input, a value its check refuses and the code that check returns. A field may have two of
// these, as TxnAccountNo does: 5046 for its length and 5038 for not being on the card.
struct Spoil {
  Field field;
  const char* bad;
  int64_t code;
};

// An input the operation is expected to ignore. It holds this value in every round, so a check on
// it would replace the expected code with its own.
struct Unchecked {
  Field field;
  const char* value;
};

// The order of `checks` is itself what is tested; moving an entry changes which code a round
// expects.
struct CheckOrder {
  const char* name;
  Operation operation;
  std::vector<Spoil> checks;
  std::vector<Unchecked> unchecked;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const CheckOrder& c, std::ostream* os) { *os << c.name; }

// It has the right length on purpose, so that the length check passes and only the comparison with
// the card's accounts can refuse it.
const char* const kForeignAccount = "0050123456789099";  // 16 characters, not on the card
const char* const kShortSessionKey = "00";

const Spoil kFdId{&CardContext::FdId, "1234567", 5044};
const Spoil kFdChkCode{&CardContext::FdChkCode, "876543210", 5045};
const Spoil kPCode{&CardContext::PCode, "250", 5047};
const Spoil kAmount{&CardContext::Amount, "0000012345670", 5051};
// Thirteen digits, one short of the fixture's fourteen. Several spoils miss by a single character
// in this way: InAccountNo has 17 against 16, InBankNo 7 against 8, so a check that is off by one
// would show.
const Spoil kServerDateTime{&CardContext::ServerDateTime, "2024013123595", 5052};
const Spoil kInAccountNo{&CardContext::InAccountNo, "99999999999999999", 5050};
const Spoil kAccountLength{&CardContext::TxnAccountNo, "005012345678901", 5046};
const Spoil kAccountOfCard{&CardContext::TxnAccountNo, kForeignAccount, 5038};
const Spoil kInBankNo{&CardContext::InBankNo, "1230000", 5049};
const Spoil kSessionKey{&CardContext::EncryptedSessionKey, kShortSessionKey, 5043};
const Spoil kFeeType{&CardContext::FeeType, "1234", 5053};
const Spoil kFeeName{&CardContext::FeeName, "", 5054};
const Spoil kMerchantId{&CardContext::MerchantId, "MERCHANT-00000000000000000001", 5057};  // 29

// The position of the session key differs: the two inquiries and the check test it before looking
// for the account on the card, the others test it last of all. When an operation gains or loses a
// check, its row has to change at the same position.
const CheckOrder kOrders[] = {
    {"DoInquiryTAC", card_DoInquiryTAC, {kFdChkCode, kAccountLength, kPCode, kSessionKey, kAccountOfCard},
     {{&CardContext::FdId, ""}, {&CardContext::Amount, ""}, {&CardContext::InBankNo, ""}}},
    {"DoInquiryTAC2", card_DoInquiryTAC2, {kFdChkCode, kAccountLength, kPCode, kSessionKey, kAccountOfCard},
     {{&CardContext::ServerDateTime, ""}, {&CardContext::InAccountNo, ""}}},
    {"DoCheckTAC", card_DoCheckTAC, {kFdChkCode, kAccountLength, kPCode, kSessionKey, kAccountOfCard},
     {{&CardContext::FdId, ""}, {&CardContext::MerchantId, ""}}},
    {"DoTransferTAC", card_DoTransferTAC,
     {kFdId, kFdChkCode, kPCode, kAmount, kServerDateTime, kInAccountNo, kAccountLength, kAccountOfCard, kInBankNo,
      kSessionKey},
     {{&CardContext::FeeName, ""}, {&CardContext::MerchantId, ""}}},
    {"DoNBTransferTAC", card_DoNBTransferTAC,
     {kFdId, kFdChkCode, kPCode, kAmount, kServerDateTime, kInAccountNo, kAccountLength, kAccountOfCard, kInBankNo,
      kSessionKey},
     {}},
    {"GenTransferAccData", card_GenTransferAccData,
     {kFdId, kFdChkCode, kPCode, kAmount, kServerDateTime, kInAccountNo, kAccountLength, kAccountOfCard, kInBankNo,
      kSessionKey},
     {}},
    // The tax payment checks FeeType first of all but the two codes.
    {"DoPayTaxTAC", card_DoPayTaxTAC,
     {kFdId, kFdChkCode, kFeeType, kPCode, kAmount, kServerDateTime, kInAccountNo, kAccountLength, kAccountOfCard,
      kSessionKey},
     {{&CardContext::InBankNo, "1"}, {&CardContext::FeeName, ""}}},
    // The fee payment checks the account before FeeName.
    {"DoPayFeeTAC", card_DoPayFeeTAC,
     {kFdId, kFdChkCode, kPCode, kAmount, kServerDateTime, kAccountLength, kAccountOfCard, kFeeName, kSessionKey},
     {{&CardContext::InBankNo, "1"}, {&CardContext::InAccountNo, "1"}, {&CardContext::FeeType, ""}}},
    {"DoPayMoneyTAC", card_DoPayMoneyTAC,
     {kFdId, kFdChkCode, kPCode, kAmount, kServerDateTime, kMerchantId, kAccountLength, kAccountOfCard, kSessionKey},
     {{&CardContext::InBankNo, "1"}, {&CardContext::InAccountNo, "1"}, {&CardContext::FeeName, ""}}},
};

class Checks : public TransactionTest, public ::testing::WithParamInterface<CheckOrder> {
 protected:
  // The log must equal one complete basic-data read, no less and no more: the inputs are checked
  // after that read, and a refusal adds no command. The caller therefore has to clear the log
  // before each run.
  void expectNothingDone() {
    EXPECT_EQ(log(), reads);
    EXPECT_TRUE(ui->windows().empty());
    expectEarlierResults();
  }
};

// Round n spoils check n and all those after it, so only the order decides which code returns. For
// DoInquiryTAC the rounds 0 to 5 give 5045, 5046, 5047, 5043, 5038 and at last 5042.
TEST_P(Checks, FirstFailingInputInTheOrderGivesItsCode) {
  const CheckOrder& c = GetParam();
  setReaderType(9);  // no branch: once every check passed, 5042
  std::vector<std::pair<Field, std::string>> good;
  // The good values are saved before anything is spoiled. A field with two checks is saved twice
  // with the same value, which does no harm when it is restored.
  for (const Spoil& s : c.checks) good.emplace_back(s.field, std::string((cardContext.*s.field).view()));
  for (const Unchecked& u : c.unchecked) (cardContext.*u.field).set(u.value);

  // The bound is inclusive: in the last round, n equal to the number of checks, nothing in
  // `checks` is spoiled and the reader type has to answer.
  for (std::size_t n = 0; n <= c.checks.size(); ++n) {
    // All the good values go back first, because the round before left its fields spoiled and
    // check n - 1 must pass now.
    for (const auto& [field, value] : good) (cardContext.*field).set(value);
    // Backwards, so that a field checked twice shows its earliest spoil still due.
    for (std::size_t i = c.checks.size(); i-- > n;) (cardContext.*c.checks[i].field).set(c.checks[i].bad);
    card->clearLog();
    int64_t status = page(c.operation(kPin));
    const int64_t expected = n < c.checks.size() ? c.checks[n].code : 5042;
    EXPECT_EQ(status, expected) << "with the checks from " << n << " spoiled";
    char message[64];
    std::snprintf(message, sizeof message, "(%lld)", static_cast<long long>(expected));
    // Only the decimal code in brackets is looked for, since the wording before it differs from
    // check to check.
    EXPECT_NE(std::string(cardContext.strError.c_str()).find(message), std::string::npos) << cardContext.strError.c_str();
    expectNothingDone();
  }
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Transactions, Checks, ::testing::ValuesIn(kOrders),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The table covers the short side with 29 characters; this is the long side, so the length is held
// to exactly 30.
TEST_F(TransactionTest, MerchantIdOfOneCharacterTooManyIsRefusedToo) {
  cardContext.MerchantId.set("MERCHANT-00000000000000000000001");  // 31
  int64_t status = page(card_DoPayMoneyTAC(kPin));
  EXPECT_EQ(status, 5057);
  EXPECT_STREQ(cardContext.strError.c_str(), " MerchantId is not valid. (5057)");
}

// With this profile an account missing from the card is no reason to refuse: the 5038 of the table
// does not come, and the unbranched reader type answers instead.
TEST_F(TransactionTest, ABankIssuedCardTakesAnyAccountOfTheRightLength) {
  int64_t status = page(card_DisconnectCard());
  // The old card leaves the reader before the assignment below destroys it.
  pcsc_double::removeCard(pcsc_double::kReader0);
  card = std::make_unique<vcard::VirtualCard>(profileNamed("issuer-951"));
  connect();
  setReaderType(9);
  cardContext.TxnAccountNo.set(kForeignAccount);
  status = page(card_DoTransferTAC(kPin));
  EXPECT_EQ(status, 5042);  // past the account check
}

TEST_F(TransactionTest, APinThatDoesNotFitTheBlockEndsAValueTransactionBeforeTheRead) {
  const std::string pin17(17, '1');
  // Only the six value transactions are listed; the two inquiries and the check are not part of
  // this rule.
  int64_t status = -1;
  for (const Operation& op : {Operation(card_DoTransferTAC), Operation(card_DoNBTransferTAC),
                              Operation(card_GenTransferAccData), Operation(card_DoPayTaxTAC),
                              Operation(card_DoPayFeeTAC), Operation(card_DoPayMoneyTAC)}) {
    status = page(op(pin17.c_str()));
    EXPECT_EQ(status, 6002);
    // The message gives the code in hexadecimal: 1772 is 6002.
    EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (1772)");
  }
  // An empty log means that not even the basic-data read was sent, so the PIN's length is tested
  // ahead of it.
  EXPECT_TRUE(log().empty());
  // Sixteen characters pass the length test.
  setReaderType(9);
  // Reader type 9 ends the run at 5042 before any VERIFY, so this PIN, which is not the card's,
  // never reaches it.
  status = page(card_DoTransferTAC(std::string(16, '1').c_str()));
  EXPECT_EQ(status, 5042);
}

// With both codes cleared, the input checks would answer 5044 or 5045. Getting 5035 shows that the
// read's own failure is returned before any input is looked at.
TEST_F(TransactionTest, WithoutTheCardTheReadsStatusComesFirstWhateverTheInputs) {
  cardContext.FdId.clear();
  cardContext.FdChkCode.clear();
  pcsc_double::removeCard(pcsc_double::kReader0);
  int64_t status = -1;
  for (const Operation& op : {Operation(card_DoInquiryTAC), Operation(card_DoTransferTAC), Operation(card_DoPayFeeTAC)}) {
    status = page(op(kPin));
    EXPECT_EQ(status, 5035);
    EXPECT_STREQ(cardContext.strError.c_str(), "Card is Changed or Remove. (5035)");
  }
  expectEarlierResults();
}

}  // namespace
}  // namespace txn_test
