// The deployment names the readers that have a PIN pad: a page's reader type
// 2 or 3 on any other reader is refused before any window or card command,
// and while the setting is unset the page's type stands.
#include <functional>

#include "transaction_fixture.h"

namespace {

using txn_test::kPin;
using txn_test::TransactionTest;

const std::string kSession = std::string("key_pool = ") + bank_side::pool() +
                             "\nsession_key_head = ATM\nallow_domain = bank.example\n";

class PinPadReaders : public TransactionTest {
 protected:
  void useReaders(const char* line) { settings->use(kSession + line); }
};

TEST_F(PinPadReaders, AReaderOutsideTheSettingTakesNoPinPadType) {
  useReaders("pinpad_readers = Acme Pad*, Virtual PCD 00 01\n");  // the card is in Virtual PCD 00 00
  struct Operation {
    const char* name;
    std::function<CardOutcome()> run;
  } operations[] = {
      {"DoTransferTAC", [] { return card_DoTransferTAC(kPin); }},
      {"DoPayTaxTAC", [] { return card_DoPayTaxTAC(kPin); }},
      {"VerifyPIN", [] { return card_VerifyPIN(kPin); }},
      {"ChangePIN", [] { return card_ChangePIN(kPin, "246810"); }},
  };
  for (const auto& op : operations)
    for (int readerType : {2, 3}) {
      SCOPED_TRACE(std::string(op.name) + " reader type " + std::to_string(readerType));
      setReaderType(readerType);
      padCustomer(kPin);
      int64_t status = page(op.run());
      EXPECT_EQ(status, kStatusBadReaderType);
      EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");
      EXPECT_TRUE(log().empty());
    }
  // Renaming the reader after the connection does not make it a PIN pad.
  cardContext.ReaderName.set(pcsc_double::kReader1);
  int64_t status = page(card_DoTransferTAC(kPin));
  EXPECT_EQ(status, kStatusBadReaderType);
  EXPECT_TRUE(log().empty());
  EXPECT_TRUE(ui->windows().empty());
  expectEarlierResults();
}

TEST_F(PinPadReaders, AListedReaderAnOrdinaryTypeOrNoSettingGoesThrough) {
  struct Case {
    const char* name;
    const char* line;
    int readerType;
  } cases[] = {
      {"unlisted, type 1", "pinpad_readers = Acme Pad*\n", 1},  // first: the customer acts at fixed times
      {"listed, type 2", "pinpad_readers = Acme Pad*, Virtual PCD 00 0[0-3]\n", 2},
      {"listed, type 3", "pinpad_readers = Acme Pad*, Virtual PCD 00 0[0-3]\n", 3},
      {"unset, type 2", "", 2},
      {"unset, type 3", "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useReaders(c.line);
    setReaderType(c.readerType);
    padCustomer(kPin);
    if (c.readerType == 1) outBackAndPress("確認");
    int64_t status = page(card_DoTransferTAC(kPin));
    EXPECT_EQ(status, 0) << cardContext.strError.c_str();
    EXPECT_FALSE(log().empty());
    card->clearLog();
  }
}

}  // namespace
