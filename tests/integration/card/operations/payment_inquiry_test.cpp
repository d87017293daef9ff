// A payment and an inquiry through pcscd and the virtual card: their own TAC
// data on the card, their own window, and the results against the bank's
// computation. Also the PIN operations on both kinds of reader.
#include "card_pin.h"
#include "card_transactions.h"
#include "cardops_fixture.h"
#include "page_status.h"

using test_support::page;

namespace cardops_test {
namespace {

TEST_F(CardOpsThroughPcscd, TaxPaymentOnTheSecondKindOfReader) {
  setReaderType("3");
  inputs.PCode = "2531";  // a short-window code of the tax payment
  setInputs(inputs);
  padCustomer(kPin);
  const uint32_t seqNo = card->card().profile().iccSeqNo;
  int64_t status = page(card_DoPayTaxTAC(kPin));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  // The payer's account before the second account, the reverse of a transfer.
  const std::string data = inputs.PCode + test_support::signedAmount(inputs.amount) + inputs.FdId + inputs.FdChkCode +
                           inputs.ServerDateTime + inputs.FeeType + inputs.AccountNo + inputs.InAccountNo;
  ASSERT_EQ(data.size(), 85u);
  EXPECT_EQ(log(), reads + std::vector<std::string>({verifyWithPin(kPin), tacCommand(data)}));
  EXPECT_EQ(card->card().padLog(), std::vector<PadStep>{PadStep::Confirm});
  EXPECT_EQ(ui->lastWindow().className, "TwoReaderShow1");
  expectSealedResults(data, seqNo);
}

TEST_F(CardOpsThroughPcscd, InquiryOnTheOrdinaryReaderAfterTheCardWasPulledAndPutBack) {
  setReaderType("1");
  cardOutAndBackThenPress("確認 OK");
  const uint32_t seqNo = card->card().profile().iccSeqNo;
  int64_t status = page(card_DoInquiryTAC(kPin));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  const std::string data = inputs.PCode + inputs.FdChkCode + inputs.AccountNo;
  EXPECT_EQ(log(), reads + std::vector<std::string>({kSelectAid, verifyWithPin(kPin)}) + reads +
                       std::vector<std::string>({tacCommand(data)}));
  EXPECT_EQ(ui->lastWindow().className, "CheckCardEvent");
  EXPECT_EQ(ui->lastWindow().title, "交易確認 Transaction confirmation");
  EXPECT_DOUBLE_EQ(now(), 8.0);
  expectSealedResults(data, seqNo);
}

TEST_F(CardOpsThroughPcscd, PinOperationsOnBothKindsOfReader) {
  int64_t status = page(card_VerifyPIN("9999"));
  EXPECT_EQ(status, 5031);
  EXPECT_EQ(card->card().profile().retriesLeft, 2);
  status = page(card_VerifyPIN(kPin));
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(card->card().profile().retriesLeft, 3);

  // The reader takes the PIN on its own keys: no PIN in the command.
  setReaderType("2");
  padCustomer(kPin);
  card->card().clearLog();
  status = page(card_VerifyPIN(""));
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(log(), std::vector<std::string>{"80200010"});
  EXPECT_EQ(card->card().padLog(), std::vector<PadStep>{PadStep::Pin});

  setReaderType("1");
  card->card().clearLog();
  status = page(card_ChangePIN(kPin, "246810"));
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(log(), (std::vector<std::string>{"00A4020002" "00C2", verifyWithPin(kPin),
                                             "00D2010408" + hexOf(vcard::VirtualCard::pinBlock("246810"))}));
  EXPECT_EQ(card->card().profile().pin, "246810");
}

}  // namespace
}  // namespace cardops_test
