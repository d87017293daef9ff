// Card answers cut at fixed offsets: an answer short of its layout fails the
// operation with the failed exchange's code, and nothing is cut from the
// status bytes and the cleared buffer behind them.
#include "transaction_fixture.h"

namespace txn_test {
namespace {

constexpr int64_t kShortStatus = static_cast<int32_t>(SCARD_F_COMM_ERROR);
const char* const kShortMessage = "An internal communications error has been detected. (80100013)";

class ShortAnswers : public TransactionTest {
 protected:
  // The card of the set-up, its TAC answer cut to `bytes` data bytes.
  void cutTacAnswer(std::size_t bytes) {
    vcard::CardProfile p = card->profile();
    p.tacAnswerBytes = bytes;
    card->replaceProfile(p);
  }
};

TEST_F(ShortAnswers, ATacAnswerWithoutTheWholeTacIsNeverSealed) {
  struct Road {
    const char* name;
    Operation operation;
    int readerType;
    bool cardOutAndBack;
  } roads[] = {
      {"transfer, confirmation window", card_DoTransferTAC, 1, true},
      {"transfer, PIN pad", card_DoTransferTAC, 3, false},
      {"check, TAC at once", card_DoCheckTAC, 1, false},
  };
  // Only 90 00; the sequence number without the TAC; the TAC short of its last byte.
  for (std::size_t bytes : {0u, 11u, 18u}) {
    cutTacAnswer(bytes);
    for (const Road& r : roads) {
      setReaderType(r.readerType);
      if (r.cardOutAndBack) {
        const double t = now();
        ui->at(t + 3, [] { pcsc_double::removeCard(pcsc_double::kReader0); });
        ui->at(t + 5, [this] { insert(); });
        ui->pressButton(t + 7, "確認");
      }
      padCustomer(kPin);
      card->clearLog();
      int64_t status = page(r.operation(kPin));
      EXPECT_EQ(status, kShortStatus) << r.name << ", " << bytes << " bytes";
      EXPECT_STREQ(cardContext.strError.c_str(), kShortMessage);
      ASSERT_FALSE(log().empty());
      EXPECT_EQ(log().back().substr(0, 6), "00E210") << "the TAC command went out";
      expectEarlierResults();
    }
  }
  // The whole answer, 19 bytes, is sealed.
  cutTacAnswer(19);
  setReaderType(3);
  padCustomer(kPin);
  int64_t status = page(card_DoTransferTAC(kPin));
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
}

struct CutRecord {
  const char* name;
  std::function<void(vcard::CardProfile&)> cut;
  Operation read;
};

CardOutcome readBasicData(const char*) { return card_ReadBasicData(); }
CardOutcome readPayees(const char*) { return card_ReadAuthInAcctNo(); }

TEST_F(ShortAnswers, ARecordOrCardNumberShortOfItsFieldEndsTheRead) {
  using vcard::makeRecord;
  const auto bytes = [](std::size_t n, uint8_t fill) { return vcard::Bytes(n, fill); };
  const CutRecord cases[] = {
      {"issuer", [&](auto& p) { p.records1001[0] = makeRecord(1, bytes(3, '0')); }, readBasicData},
      {"remark", [&](auto& p) { p.records1001[1] = makeRecord(2, bytes(29, 0x41)); }, readBasicData},
      {"account", [&](auto& p) { p.records1001[3] = makeRecord(4, bytes(15, '7')); }, readBasicData},
      {"card number", [&](auto& p) { p.identity.resize(15); }, readBasicData},
      {"payee pair", [&](auto& p) { p.records1002[1] = makeRecord(2, bytes(23, '8')); }, readPayees},
  };
  for (const CutRecord& c : cases) {
    auto faulty = std::make_unique<vcard::VirtualCard>(card->profile());
    vcard::CardProfile p = faulty->profile();
    c.cut(p);
    faulty->replaceProfile(p);
    int64_t status = page(card_DisconnectCard());
    pcsc_double::removeCard(pcsc_double::kReader0);
    insert(faulty.get());
    status = page(card_ConnectCard());
    ASSERT_EQ(status, 0) << c.name;
    cardContext.CardNo.set("EARLIER-CARD");
    status = page(c.read(kPin));
    EXPECT_EQ(status, kShortStatus) << c.name;
    EXPECT_STREQ(cardContext.strError.c_str(), kShortMessage) << c.name;
    EXPECT_EQ(cardContext.CardNo, "EARLIER-CARD") << c.name;
    EXPECT_EQ(cardContext.IssuerBankNo, "00500000") << c.name;
    pcsc_double::removeCard(pcsc_double::kReader0);
  }
  // A record without any data is an empty record, not a short one.
  vcard::CardProfile p = card->profile();
  p.records1001[4] = vcard::Bytes{};
  card->replaceProfile(p);
  insert();
  int64_t status = page(card_DisconnectCard());
  status = page(card_ConnectCard());
  status = page(card_ReadBasicData());
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
}

}  // namespace
}  // namespace txn_test
