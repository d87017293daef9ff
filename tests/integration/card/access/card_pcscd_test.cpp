// Card access through the real pcscd, the vpcd reader driver and the virtual card.
#include <PCSC/winscard.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "card_access.h"
#include "card_context.h"
#include "hex_bytes.h"
#include "hex_transmit.h"
#include "testsupport.h"
#include "page_status.h"

using test_support::page;

namespace {

using vcard::testsupport::kReader0;
using vcard::testsupport::kReader1;
using vcard::testsupport::TestCard;

using test_support::hexOf;

// Each test starts from a reset cardContext with the driver connected and kReader0 chosen, but
// with no card in the reader: a test that needs one makes its own TestCard and inserts it.
class CardThroughPcscd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The check comes before any driver call, so a machine without the virtual readers skips
    // instead of failing. googletest still runs TearDown after a skip or a failed assertion here,
    // so both disconnect calls must cope with having nothing to release.
    if (!vcard::testsupport::readerListed(kReader0))
      GTEST_SKIP() << "no pcscd with the reader \"" << kReader0 << "\": run under devkit/services/with-pcscd.sh";
    cardContext.reset();
    int64_t status = page(card_ConnectDriver());
    ASSERT_EQ(status, 0) << cardContext.strError.c_str();
    cardContext.ReaderName.set(kReader0);
  }
  void TearDown() override {
    (void)card_DisconnectCard();
    (void)card_DisconnectDriver();
  }
};

TEST_F(CardThroughPcscd, ListsBothVirtualReaders) {
  // Marks the slots beforehand, so that the checks below can tell a slot the listing wrote from
  // one it left alone. With two readers, slots 0 and 1 hold names, slot 2 becomes empty and slots
  // 3 to 9 still say "earlier".
  for (auto& slot : cardContext.Reader) slot.set("earlier");
  int64_t status = page(card_ListReadersName());
  ASSERT_EQ(status, 0);
  // Other readers may be attached too, so the count is only a minimum and the two names are
  // accepted in whichever slot they stand.
  ASSERT_GE(cardContext.ReaderCount, 2);
  bool found0 = false, found1 = false;
  for (int k = 0; k < cardContext.ReaderCount && k < 10; ++k) {
    found0 |= cardContext.Reader[k] == kReader0;
    found1 |= cardContext.Reader[k] == kReader1;
  }
  EXPECT_TRUE(found0 && found1);
  // The empty slot after the last name exists only while fewer than ten readers are listed.
  if (cardContext.ReaderCount < 10) {
    EXPECT_EQ(cardContext.Reader[cardContext.ReaderCount], "");
  }
  for (int k = cardContext.ReaderCount + 1; k < 10; ++k) EXPECT_EQ(cardContext.Reader[k], "earlier");
}

TEST_F(CardThroughPcscd, PresenceWithAndWithoutCard) {
  int64_t status = page(card_CheckCardInsert());
  EXPECT_EQ(status, 0);
  // An empty reader is an answer, not an error: the status is 0 and only ReaderInsert tells the
  // two cases apart.
  EXPECT_FALSE(cardContext.ReaderInsert);
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  status = page(card_CheckCardInsert());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(cardContext.ReaderInsert);
}

TEST_F(CardThroughPcscd, ConnectSelectsTheApplication) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  card.card().clearLog();
  int64_t status = page(card_ConnectCard());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  const auto log = card.card().apduLog();
  ASSERT_FALSE(log.empty());
  // Only the last command is compared, so the connection may send others before it. It is a SELECT
  // by name: 08 is the length of the eight bytes A000000172950001, and the closing 00 is the
  // expected length.
  EXPECT_EQ(hexOf(log.back()), "00A4040008A00000017295000100");
  EXPECT_EQ(cardContext.card_Protocol, static_cast<int32_t>(SCARD_PROTOCOL_T1));

  status = page(card_CheckCardChange());
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(cardContext.CardChange);
  EXPECT_EQ(cardContext.CardNo, "9A510000001234567890123400000001");
}

TEST_F(CardThroughPcscd, ConnectFailures) {
  int64_t status = -1;
  cardContext.ReaderName.set("No Such Reader 00 00");
  status = page(card_ConnectCard());
  EXPECT_EQ(status, 5012);
  EXPECT_STREQ(cardContext.strError.c_str(), "No this reader. (5012)");

  cardContext.ReaderName.set(kReader0);
  // Must run before a card is inserted: the reader now exists but is empty, which gives 5013
  // rather than the 5012 of an unknown name.
  status = page(card_ConnectCard());
  EXPECT_EQ(status, 5013);

  TestCard noApp("noapp");
  ASSERT_TRUE(noApp.insert());
  status = page(card_ConnectCard());
  // The card's status word comes through as the number itself: 0x6A82 is 27266, and the message
  // shows the same value in hex.
  EXPECT_EQ(status, 27266);
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (6a82)");
  status = page(card_DisconnectCard());
}

TEST_F(CardThroughPcscd, AnotherProgramHoldingTheCard) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  SCARDCONTEXT other = 0;
  ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &other), SCARD_S_SUCCESS);
  SCARDHANDLE held = 0;
  DWORD protocol = 0;
  // A second context in this process plays the other program. Its exclusive share has to be held
  // before card_ConnectCard runs, since that is what makes the connection fail with 5014.
  ASSERT_EQ(SCardConnect(other, kReader0, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1, &held, &protocol), SCARD_S_SUCCESS);
  int64_t status = page(card_ConnectCard());
  EXPECT_EQ(status, 5014);
  EXPECT_STREQ(cardContext.strError.c_str(), " Card is already connect and locked. (5014)");
  SCardDisconnect(held, SCARD_LEAVE_CARD);
  SCardReleaseContext(other);
}

TEST_F(CardThroughPcscd, AnotherCardIsAChange) {
  {
    TestCard first("default");
    ASSERT_TRUE(first.insert());
    int64_t status = page(card_ConnectCard());
    ASSERT_EQ(status, 0);
    status = page(card_CheckCardChange());
    ASSERT_FALSE(cardContext.CardChange);
    status = page(card_DisconnectCard());
  }
  TestCard second("other");
  ASSERT_TRUE(second.insert());
  int64_t status = page(card_ConnectCard());
  ASSERT_EQ(status, 0);
  status = page(card_CheckCardChange());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(cardContext.CardChange);
}

TEST_F(CardThroughPcscd, CardPulledOutBetweenOperations) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  int64_t status = page(card_ConnectCard());
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(card.remove());
  // There is no new connection after the removal, so this call works on the old handle. It fails
  // with a status, unlike a different card, which gives status 0 with CardChange set.
  status = page(card_CheckCardChange());
  // pcscd reports SCARD_W_REMOVED_CARD on the old handle.
  EXPECT_EQ(status, 5035);
  EXPECT_STREQ(cardContext.strError.c_str(), "Card is Changed or Remove. (5035)");
}

TEST_F(CardThroughPcscd, CardPulledOutMidExchangeIsAFailedExchange) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  int64_t status = page(card_ConnectCard());
  ASSERT_EQ(status, 0);
  // The card answers after 600 ms and is pulled at about 150 ms, so the removal falls while the
  // command is still waiting for its reply.
  card.card().setResponseDelay(std::chrono::milliseconds(600));
  std::thread puller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    card.link().remove();
  });
  const CardOutcome outcome = TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10").outcome();
  // The thread uses the card by reference, so it must be joined before the card goes out of scope;
  // destroying a joinable std::thread would also end the program.
  puller.join();
  EXPECT_FALSE(outcome.ok()) << "a reply without a status word was taken as success";
}

TEST_F(CardThroughPcscd, ReleaseWithoutHandlesLeavesTheMessage) {
  // SetUp connected the driver, so this first call has something to release. The message is
  // planted only afterwards, and the two calls that follow find neither a card nor a driver
  // handle.
  int64_t status = page(card_DisconnectDriver());
  ASSERT_EQ(status, 0);
  cardContext.strError.set("ReaderType is not valid. (5042)");
  status = page(card_DisconnectCard());
  EXPECT_EQ(status, 0);
  status = page(card_DisconnectDriver());
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");
}

// Restarts pcscd under an established context; needs the services' state
// directory (KELWEBATM_PCSCD_DIR) and the script that started it.
TEST_F(CardThroughPcscd, RecoversFromAPcscdRestart) {
  const char* dir = std::getenv("KELWEBATM_PCSCD_DIR");
  const char* script = std::getenv("KELWEBATM_WITH_PCSCD");
  if (!dir || !script) GTEST_SKIP() << "KELWEBATM_PCSCD_DIR and KELWEBATM_WITH_PCSCD not set";
  // The pid file in the state directory shows that the script started this pcscd and may stop it.
  if (!std::ifstream(std::string(dir) + "/pcscd.pid"))
    GTEST_SKIP() << "the services reuse a pcscd they did not start; not restarting someone else's";
  const std::string stop = std::string(script) + " --stop " + dir;
  const std::string start = std::string(script) + " --start " + dir + " > /dev/null";
  ASSERT_EQ(std::system(stop.c_str()), 0);
  // The context from SetUp is still set but its pcscd is gone, and that must surface as 5001.
  int64_t status = page(card_ListReadersName());
  EXPECT_EQ(status, 5001) << cardContext.strError.c_str();
  EXPECT_STREQ(cardContext.strError.c_str(), "no pc/sc reader driver installed. (5001)");
  ASSERT_EQ(std::system(start.c_str()), 0);
  // Connects again without card_DisconnectDriver in between, so the stale context must not get in
  // the way; the listing after it shows that the new one works.
  status = page(card_ConnectDriver());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  status = page(card_ListReadersName());
  EXPECT_EQ(status, 0) << cardContext.strError.c_str();
}

}  // namespace
