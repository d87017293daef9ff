// The session key is the bank's only under a master key from an accepted
// nono. A key anyone can make (under sixteen zero bytes, with the right head)
// must not pass while there is none: every user of the session key answers
// 5034 before any card command or window and writes nothing.
#include <functional>

#include "Rijndael.h"
#include "card_setup.h"
#include "card_transactions.h"
#include "transaction_fixture.h"

namespace {

using txn_test::TransactionTest;

class ServerCheck : public TransactionTest {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    cardContext.ATM_MasterKey.wipe();  // as at load: no nono yet
    cardContext.Value.set("EARLIER");
    cardContext.ValueTAC.set("EARLIER");
    // The head of the tests' settings, under the key nobody was given.
    card_put_SessionKey(bank_side::encryptedSessionKey(std::string(16, '\0'), "ATMFORGED0000000").c_str());
  }
};

TEST_F(ServerCheck, AForgedSessionKeyIsRefusedWithoutAnAcceptedNono) {
  struct Operation {
    const char* name;
    std::function<CardOutcome()> run;
    std::vector<std::string> sent;  // the card commands it may send before the check
  };
  const Operation operations[] = {
      {"DoLoginTAC", [] { return card_DoLoginTAC(); }, {}},
      {"DoTransferTAC", [] { return card_DoTransferTAC(txn_test::kPin); }, reads},
      {"DoInput", [] { return card_DoInput(); }, {}},
  };
  const std::function<void()> before[] = {
      [] {},  // no nono at all
      [] { EXPECT_FALSE(card_put_nono("-01002003004005006007008009010011012013014015016")); },
      [] { EXPECT_FALSE(card_put_nono("027")); },
      [] { EXPECT_FALSE(card_put_nono(std::string(16 * 3, '0').c_str())); },
  };
  for (const auto& arrange : before)
    for (const auto& op : operations)
      for (int readerType : {1, 3}) {
        SCOPED_TRACE(std::string(op.name) + " reader type " + std::to_string(readerType));
        setReaderType(readerType);
        arrange();
        card->clearLog();
        int64_t status = page(op.run());
        EXPECT_EQ(status, kStatusNotBanksServer);
        EXPECT_STREQ(cardContext.strError.c_str(), "Web Server is not Bank's (check 'ATM'). (5034)");
        EXPECT_EQ(log(), op.sent);
        expectEarlierResults();
        EXPECT_EQ(cardContext.Value, "EARLIER");
        EXPECT_EQ(cardContext.ValueTAC, "EARLIER");
      }
  EXPECT_TRUE(ui->windows().empty());
}

TEST_F(ServerCheck, TheSameForgeryFailsTheHeadOnceTheBanksNonoIsIn) {
  // With the bank's master key the forgery decrypts to noise. A refused nono
  // after the bank's leaves no key at all, so the bank's own session key
  // then fails as well until the bank's nono comes again.
  card_put_nono(bank_side::nonoOf(indexes).c_str());
  int64_t status = page(card_DoLoginTAC());
  EXPECT_EQ(status, kStatusNotBanksServer);
  card_put_SessionKey(bank_side::encryptedSessionKey(bank_side::masterKeyOf(indexes), sessionKey).c_str());
  EXPECT_FALSE(card_put_nono(std::string(49, '1').c_str()));
  status = page(card_DoLoginTAC());
  EXPECT_EQ(status, kStatusNotBanksServer);
  card_put_nono(bank_side::nonoOf(indexes).c_str());
  status = page(card_DoLoginTAC());
  EXPECT_EQ(status, kStatusSuccess);
  EXPECT_EQ(std::string(cardContext.SessionTAC.view()).size(), 352u);
}

}  // namespace
