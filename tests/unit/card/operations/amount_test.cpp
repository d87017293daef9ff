// The amount a transaction signs: only 1 to 12 digits are signed, and the
// window shows the digits that are signed, whatever their size.
#include "card_display_text.h"
#include "transaction_fixture.h"

namespace txn_test {
namespace {

struct Signing {
  const char* name;
  Operation operation;
};

const Signing kSigning[] = {
    {"DoTransferTAC", card_DoTransferTAC},     {"DoNBTransferTAC", card_DoNBTransferTAC},
    {"GenTransferAccData", card_GenTransferAccData}, {"DoPayTaxTAC", card_DoPayTaxTAC},
    {"DoPayFeeTAC", card_DoPayFeeTAC},         {"DoPayMoneyTAC", card_DoPayMoneyTAC},
    {"DoATMCardSetTAC", card_DoATMCardSetTAC},
};

class Amounts : public TransactionTest, public ::testing::WithParamInterface<Signing> {};

TEST_P(Amounts, AnythingButOneToTwelveDigitsIsRefusedBeforeAnyWindowOrCommand) {
  const char* const refused[] = {"1500abc", " 1500", "-1500", "15.00", "1,500", "+1500", "", "1234567890123"};
  for (int type : {1, 3}) {
    setReaderType(type);
    padCustomer(kPin);
    for (const char* text : refused) {
      card_put_Amount(text);
      card->clearLog();
      int64_t status = page(GetParam().operation(kPin));
      EXPECT_EQ(status, 5051) << "\"" << text << "\" on reader type " << type;
      EXPECT_STREQ(cardContext.strError.c_str(), " Amount is not valid. (5051)");
      EXPECT_EQ(log(), reads) << "\"" << text << "\"";
      expectEarlierResults();
    }
  }
  EXPECT_TRUE(ui->windows().empty());
}

INSTANTIATE_TEST_SUITE_P(Transactions, Amounts, ::testing::ValuesIn(kSigning),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct Shown {
  const char* written;
  const char* signedAmount;
  const char* text;
};

// Past 32 bits, the largest, led by zeros, and none.
const Shown kShown[] = {
    {"4294968796", "00429496879600", "4,294,968,796"},
    {"999999999999", "99999999999900", "999,999,999,999"},
    {"0001500", "00000000150000", "1,500"},
    {"0", "00000000000000", "0"},
};

TEST_F(TransactionTest, TheWindowShowsTheAmountThatIsSigned) {
  for (const Shown& s : kShown) {
    // Reader type 3: the reader's window sends the TAC command.
    card_put_Amount(s.written);
    setReaderType(3);
    padCustomer(kPin);
    card->clearLog();
    int64_t status = page(card_DoTransferTAC(kPin));
    ASSERT_EQ(status, 0) << s.written << ": " << cardContext.strError.c_str();
    EXPECT_EQ(ui->lastWindow().controls.at(7).text, s.text) << s.written;
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().back(), tacCommand("2500" + std::string(s.signedAmount) + "1234567887654321202401312359599999999999999999" +
                                       "0050123456789012"));

    // Reader type 1: the confirmation window, the customer cancels.
    setReaderType(1);
    ui->pressButton(now() + 1, "取消");
    status = page(card_DoPayFeeTAC(kPin));
    EXPECT_EQ(status, 5036);
    EXPECT_EQ(ui->lastWindow().className, "transferdlg");
    EXPECT_EQ(ui->lastWindow().controls.at(7).text, s.text) << s.written;
  }
}

// A sealed field holds only characters every window shows as they are: any
// other ends the transaction with the field's own code before any window;
// FeeName is shown, not sealed, and shows such characters as their bytes.
TEST_F(TransactionTest, SealedFieldsTakeOnlyShownCharactersFeeNameShowsTheirBytes) {
  struct Case {
    Text256 CardContext::*field;
    const char* written;
    int64_t status;
  } cases[] = {
      {&CardContext::InAccountNo, "\xE2\x80\xAE" "3210987654321", 5050},  // right-to-left override, 13 digits
      {&CardContext::InAccountNo, "\xD7\x90" "00401111222233", 5050},     // a Hebrew letter, 14 digits
      {&CardContext::InAccountNo, "\xD9\xA4\xD9\xA0\xD9\xA0" "0401111222", 5050},  // Arabic-Indic digits
      {&CardContext::ServerDateTime, "2024013123595\n", 5052},
  };
  setReaderType(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const Text256 before = cardContext.*c.field;
    (cardContext.*c.field).set(c.written);
    EXPECT_EQ(page(card_DoTransferTAC(kPin)), c.status);
    EXPECT_TRUE(ui->windows().empty());
    cardContext.*c.field = before;
  }
  cardContext.FeeName.set("\xE2\x80\xAE" "00001 帳戶\n");
  ui->pressButton(1, "取消");
  EXPECT_EQ(page(card_DoPayFeeTAC(kPin)), 5036);
  EXPECT_EQ(ui->lastWindow().controls.at(3).text, "\\xE2\\x80\\xAE00001 帳戶\\x0A");
  EXPECT_EQ(text::visible("A\\B\x01~ "), "A\\x5CB\\x01~ ");
  EXPECT_EQ(text::sealed("A\\B~ 王"), "A\\B~ 王");
}

}  // namespace
}  // namespace txn_test
