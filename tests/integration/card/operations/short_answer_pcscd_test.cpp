// A card whose TAC answer is short of the sequence number and the whole TAC,
// through pcscd: the transfer fails with the failed exchange's code on both
// kinds of reader, after the TAC command, and nothing is sealed.
#include <PCSC/pcsclite.h>

#include "card_transactions.h"
#include "cardops_fixture.h"

namespace cardops_test {
namespace {

using ShortTacAnswer = CardOpsThroughPcscd;

TEST_F(ShortTacAnswer, IsNeverSealed) {
  // Only 90 00; the sequence number without the TAC; the TAC short of its last byte.
  for (std::size_t bytes : {0u, 11u, 18u}) {
    vcard::CardProfile p = card->card().profile();
    p.tacAnswerBytes = bytes;
    card->card().replaceProfile(p);
    for (const char* type : {"1", "3"}) {
      setReaderType(type);
      if (type[0] == '1') {
        const double t = now();
        pullOutAt(t + 3);
        putBackAt(t + 5);
        ui->pressButton(t + 7, "確認");
      } else {
        padCustomer(kPin);
      }
      card->card().clearLog();
      int64_t status = page(card_DoTransferTAC(kPin));
      EXPECT_EQ(status, static_cast<int32_t>(SCARD_F_COMM_ERROR)) << bytes << " bytes, reader type " << type;
      EXPECT_STREQ(cardContext.strError.c_str(), "An internal communications error has been detected. (80100013)");
      ASSERT_FALSE(log().empty());
      EXPECT_EQ(log().back(), tacCommand(test_support::transferTacData(inputs)));
      expectEarlierResults();
    }
  }
}

}  // namespace
}  // namespace cardops_test
