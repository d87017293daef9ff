// The TAC log, card activation and setup, the application confirmation and
// the on-screen input through pcscd and the virtual card: the card's commands
// in order, what the card holds afterwards, and the MACs against the bank's
// own computation.
#include <PCSC/pcsclite.h>

#include "DoInputDlg.h"
#include "card_pin.h"
#include "card_setup.h"
#include "card_transactions.h"
#include "cardops_fixture.h"
#include "page_status.h"

using test_support::page;

namespace cardops_test {
namespace {

// Sixteen hex digits make 8 bytes, which is the length byte 08 that ends the headers "0082002008"
// and "0082001808" in the expected commands.
constexpr const char* kKey = "0123456789ABCDEF";

// Pads with zero bytes on the right and cuts text that is too long, so the result always has twice
// `bytes` hex digits. It counts bytes, not characters: a Chinese character in UTF-8 takes three.
std::string hexText(const std::string& text, std::size_t bytes) {
  std::vector<uint8_t> out(bytes, 0);
  for (std::size_t i = 0; i < bytes && i < text.size(); ++i) out[i] = static_cast<uint8_t>(text[i]);
  return hexOf(out);
}

// Every test starts with an empty command log and with the key and the new PIN block already in
// the context. The card still holds its old PIN at that point, so a later check with "135790"
// succeeds only if the operation under test wrote it.
class SetupThroughPcscd : public CardOpsThroughPcscd {
 protected:
  void SetUp() override {
    CardOpsThroughPcscd::SetUp();
    // A skip in the base SetUp returns from that function alone; without this check the lines
    // below would run on a fixture that was not fully set up.
    if (IsSkipped()) return;
    card->card().clearLog();
    cardContext.Key.set(kKey);
    // The context takes the PIN as its 8-byte block in hex, not as digits, so writePin() can
    // append it to the header unchanged.
    cardContext.aPIN.set(hexOf(vcard::VirtualCard::pinBlock("135790")));
  }
  // Another card in the reader: the default one with this profile's content.
  void becomes(const std::string& profile) {
    card->card().replaceProfile(vcard::testsupport::namedProfile(profile));
    card->card().clearLog();
  }
  std::string writePin() const { return std::string("00D2010408") + cardContext.aPIN.c_str(); }
};

TEST_F(SetupThroughPcscd, TacLogOnlyAfterAVerifiedPin) {
  // A marker in every slot tells a slot that was left alone from one that was overwritten with an
  // empty value.
  for (auto& field : cardContext.TACLog) field.set("EARLIER");
  int64_t status = page(card_ReadTACLog());
  EXPECT_EQ(status, 5033);
  EXPECT_STREQ(cardContext.strError.c_str(), "PIN is not verifyed. (5033)");
  // The empty log shows that the refusal is made before any command reaches the card.
  EXPECT_TRUE(log().empty());

  status = page(card_VerifyPIN(kPin));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  card->card().clearLog();
  status = page(card_ReadTACLog());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  const auto profile = card->card().profile();
  EXPECT_EQ(cardContext.TACLog[0].size(), 40u);  // a record of 20 bytes
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cardContext.TACLog[i], hexOf(profile.tacLog[i]));
  for (int i = 3; i < 10; ++i) EXPECT_EQ(cardContext.TACLog[i], "EARLIER");  // empty records
  // One select and ten more commands, although only three records are filled: empty records do not
  // shorten the sequence.
  EXPECT_EQ(log().size(), 11u);
  EXPECT_EQ(log()[0], "00A40200021080");
}

TEST_F(SetupThroughPcscd, ChallengeThenActivationChangesThePinAndWithYTheAccounts) {
  int64_t status = page(card_DoActiveTAC());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  // Sixteen hex digits are the 8 bytes asked for by the final 08 of the command below.
  EXPECT_EQ(cardContext.RandomNo.size(), 16u);
  EXPECT_EQ(log(), std::vector<std::string>{"0086000008"});

  struct Case {
    const char* setData;
    // Three commands are the key check, the select and the PIN write. "Y" adds 18 for the
    // accounts; the lower-case "y" does not count as "Y".
    std::size_t commands;
  } cases[] = {{"y", 3}, {"Y", 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setData);
    // Each round needs a fresh card and an empty log, or the PIN written by the first round would
    // hide a failure in the second.
    becomes("default");
    cardContext.aSetData.set(c.setData);
    cardContext.aAccountNo[1].set("0050777777777777");
    cardContext.aAuthInAccountNo[0].set("0040111122223333");  // 16 characters of 24
    status = page(card_SetCardActive());
    ASSERT_EQ(status, 0) << cardContext.strError.c_str();
    const auto sent = log();
    // Must stop the test on a mismatch, because the code below takes the first three entries and,
    // for "Y", index 13.
    ASSERT_EQ(sent.size(), c.commands);
    // The file 0002 first; 00C2 only on the unblocking path.
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3),
              (std::vector<std::string>{std::string("0082002008") + kKey, "00A40200020002", writePin()}));
    const auto profile = card->card().profile();
    EXPECT_EQ(profile.pin, "135790");
    if (c.commands == 21) {
      // The length byte 18 is hex for 24. The 16 characters fill the first 16 bytes, and the other
      // 8 are the sixteen zero digits checked next.
      EXPECT_EQ(sent[13], "00D2010418" + hexText("0040111122223333", 24));
      EXPECT_EQ(sent[13].substr(sent[13].size() - 16), "0000000000000000");
      EXPECT_EQ(profile.records1001[3], vcard::accountRecord(4, "0050777777777777"));
    } else {
      // An account was set in the context in this round too, so an unchanged record shows that "y"
      // ignores it.
      EXPECT_EQ(profile.records1001[3], vcard::testsupport::namedProfile("default").records1001[3]);
    }
  }
  // The new PIN is the card's now.
  status = page(card_VerifyPIN("135790"));
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
}

TEST_F(SetupThroughPcscd, ARefusedKeyEndsEachSetupWith5058AndNothingWritten) {
  const std::function<CardOutcome()> operations[] = {card_SetCardActive, card_SetPinActive, card_SetCardData};
  // Asks for the longest activation, so that a refusal has account writes to prevent.
  cardContext.aSetData.set("Y");
  for (const auto& operation : operations) {
    becomes("auth-refused");
    int64_t status = page(operation());
    EXPECT_EQ(status, 5058);
    EXPECT_STREQ(cardContext.strError.c_str(), " C4 Key Auth Error (5058)");
    ASSERT_EQ(log().size(), 1u);
    // Only the first three bytes are compared because the fourth differs between operations: 20
    // for activation, 18 for the PIN reset.
    EXPECT_EQ(log()[0].substr(0, 6), "008200");
    EXPECT_EQ(card->card().profile().pin, vcard::testsupport::namedProfile("auth-refused").pin);
  }
}

TEST_F(SetupThroughPcscd, ABlockedPinIsResetThenWritten) {
  becomes("locked");
  int64_t status = page(card_VerifyPIN(kPin));
  EXPECT_EQ(status, 5032);
  card->card().clearLog();
  status = page(card_SetPinActive());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  // The file 00C2 is selected twice, once before the reset command 002C and again before the PIN
  // write. Activation selects 0002 instead.
  EXPECT_EQ(log(), (std::vector<std::string>{std::string("0082001808") + kKey, "00A402000200C2", "002C00000200C2",
                                             "00A402000200C2", writePin()}));
  status = page(card_VerifyPIN("135790"));
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
}

TEST_F(SetupThroughPcscd, SetCardDataWritesAndReadsTheNewDataBack) {
  // All-zero entries stand for unused places: with one real entry in each list, both counts below
  // must come out as 1.
  for (auto& pair : cardContext.aAuthInAccountNo) pair.set(std::string(24, '0'));
  for (auto& account : cardContext.aAccountNo) account.set(std::string(16, '0'));
  cardContext.aAccountNo[0].set("0050246802468024");
  // The 24 characters come back in two parts, the first 8 as the bank number and the other 16 as
  // the account. The entry keeps index 2 although the places before it are unused.
  cardContext.aAuthInAccountNo[2].set("001000000010999988887777");
  int64_t status = page(card_SetCardData());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(cardContext.AccountNo[0], "0050246802468024");
  EXPECT_EQ(cardContext.MasterAccountNo, "0050246802468024");
  EXPECT_EQ(cardContext.AccountCount, 1);
  EXPECT_EQ(cardContext.AuthInBankNo[2], "00100000");
  EXPECT_EQ(cardContext.AuthInAccountNo[2], "0010999988887777");
  EXPECT_EQ(cardContext.AuthInCount, 1);
}

// The service application's data: PCode, Amount, AccountNo, FdChkCode,
// ServerDateTime, TransactionType, ApplyKind.
std::string cardSetData() {
  // Reads the context at the moment of the call, so the fields must be set before an expected
  // command is built from it.
  const CardContext& c = cardContext;
  return std::string(c.PCode.view()) + c.Amount.c_str() + c.TxnAccountNo.c_str() + c.FdChkCode.c_str() +
         c.ServerDateTime.c_str() + c.TransactionType.c_str() + c.ApplyKind.c_str();
}

TEST_F(SetupThroughPcscd, ServiceApplicationOnEachReadersRoad) {
  cardContext.TransactionType.set("01");
  cardContext.ApplyKind.set("B02");
  cardContext.PCode.set("2566");
  int64_t status = -1;

  // Reader type 1: the card out and back, confirm, the PIN, the same card, the TAC.
  setReaderType("1");
  cardOutAndBackThenPress("確認");
  uint32_t seqNo = card->card().profile().iccSeqNo;
  status = page(card_DoATMCardSetTAC(kPin));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  ASSERT_EQ(cardSetData().size(), 61u);
  const std::vector<std::string> afterConfirm{kSelectAid, verifyWithPin(kPin)};
  EXPECT_EQ(log(), reads + afterConfirm + reads + std::vector<std::string>{tacCommand(cardSetData())});
  EXPECT_EQ(ui->lastWindow().className, "transferdlg");
  expectSealedResults(cardSetData(), seqNo);

  // Reader type 2 and the code 2566: the reader takes the PIN and the confirmation.
  setReaderType("2");
  padCustomer(kPin);
  card->card().reset();  // the PIN proved on the ordinary road no longer counts
  card->card().clearLog();
  seqNo = card->card().profile().iccSeqNo;
  status = page(card_DoATMCardSetTAC(""));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(log(), reads + std::vector<std::string>{tacCommand(cardSetData())});
  EXPECT_EQ(card->card().padLog(), (std::vector<PadStep>{PadStep::Pin, PadStep::Confirm}));
  EXPECT_EQ(ui->lastWindow().className, "TwoReaderShow5");
  expectSealedResults(cardSetData(), seqNo);

  // Another code on a PIN-pad reader has no window: 5042, nothing sent, nothing changed.
  const std::string tac(cardContext.TAC.view());
  const std::size_t windows = ui->windows().size();
  setReaderType("3");
  cardContext.PCode.set("2500");
  card->card().clearLog();
  status = page(card_DoATMCardSetTAC(kPin));
  EXPECT_EQ(status, 5042);
  EXPECT_EQ(log(), reads);
  EXPECT_EQ(ui->windows().size(), windows);
  EXPECT_EQ(cardContext.TAC, tac);

  // A TransactionType of 3 characters is refused before the session-key step.
  cardContext.PCode.set("2566");
  cardContext.TransactionType.set("012");
  card_put_SessionKey("");
  status = page(card_DoATMCardSetTAC(kPin));
  EXPECT_EQ(status, 5071);
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (13cf)");
}

TEST_F(SetupThroughPcscd, ApplicationAndInputAreSealedAsTheBankChecksThem) {
  const std::string values = "王小明&500,000&20240501";
  ui->pressButton(2, "確認");
  int64_t status = page(card_DoApplyTAC("", "姓名&&金額&&日期&&其他", values.c_str(), ""));
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  const auto& w = ui->lastWindow();
  EXPECT_EQ(w.controls.at(0).text, "姓名");
  EXPECT_EQ(w.controls.at(1).text, "王小明");
  EXPECT_EQ(w.controls.at(3).text, "500,000");
  EXPECT_EQ(w.controls.at(5).text, "20240501");
  EXPECT_EQ(cardContext.TAC, bank_side::mac(session.sessionKey, values));

  double t = now() + 1;
  for (int digit : {0, 9, 1, 2}) ui->pressButtonTag(t++, digit);
  ui->pressButton(t, "確定");
  status = page(card_DoInput());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(cardContext.Value, "0912");
  EXPECT_EQ(cardContext.ValueTAC, bank_side::mac(session.sessionKey, "0912"));
  EXPECT_TRUE(log().empty());  // neither touches the card

  ui->pressButton(now() + 1, "取 消");
  status = page(card_DoInput());
  EXPECT_EQ(status, 5036);
  EXPECT_EQ(cardContext.Value, "0912");
}

TEST_F(SetupThroughPcscd, ABadSessionKeyOpensNoWindow) {
  const std::size_t windows = ui->windows().size();
  int64_t status = -1;
  // A key text cut to 31 characters gives 5043, while a complete one made under another master
  // value gives 5034 below.
  card_put_SessionKey(session.encryptedKey.substr(0, 31).c_str());
  status = page(card_DoInput());
  EXPECT_EQ(status, 5043);
  int indexes[16] = {};
  card_put_SessionKey(bank_side::makeSession(indexes, kHead, "OTHER-MASTER1").encryptedKey.c_str());
  status = page(card_DoApplyTAC("", "A", "1", ""));
  EXPECT_EQ(status, 5034);
  // Compared with the count taken at the start, so it covers both refused calls.
  EXPECT_EQ(ui->windows().size(), windows);
}

}  // namespace
}  // namespace cardops_test
