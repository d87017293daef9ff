/*
 * Checks the card access calls in the form where the list, presence and connection calls report
 * through a status pointer and leave their message in cardContext.strError. A PC/SC double plays
 * the service and virtual cards answer the commands. TransmitCommand returns its result directly
 * and treats two kinds of failure differently: a status word from the card is converted and gets a
 * message, a service failure comes back raw and writes none. card_pcsc_stringify_error fills that
 * gap, and the tests also use it to plant a known message. Later calls build on the handles and
 * names earlier ones left in cardContext.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_memory.h"
#include "card_fixture.h"
#include "hex_bytes.h"

namespace {

using pcsc_double::Call;

using test_support::hexOf;

using ReaderListing = CardTest;

// Slots after the first empty one are not cleared: with A and B listed, slot 2 is emptied and 3 to
// 9 still say "earlier". A reader of the array has to stop at the empty slot or at ReaderCount.
// The explicit length 5 keeps the zeros within the raw list.
TEST_F(ReaderListing, FillsSlotsCountAndTheEmptySlotAfterTheLast) {
  int64_t status = -1;
  card_ConnectDriver(&status);
  for (auto& slot : cardContext.Reader) slot.set("earlier");
  pcsc_double::setRawReaderList(std::string("A\0B\0\0", 5));
  card_ListReadersName(&status);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
  EXPECT_EQ(cardContext.ReaderCount, 2);
  EXPECT_EQ(cardContext.Reader[0], "A");
  EXPECT_EQ(cardContext.Reader[1], "B");
  EXPECT_EQ(cardContext.Reader[2], "");
  for (int k = 3; k < 10; ++k) EXPECT_EQ(cardContext.Reader[k], "earlier");
}

// With more readers than slots the call still succeeds, and the surplus shows only in ReaderCount,
// which is 12 although nothing after the tenth name is stored.
TEST_F(ReaderListing, TwelveReadersFillOnlyTenSlots) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("Reader " + std::to_string(i));
  pcsc_double::setReaders(names);
  int64_t status = -1;
  card_ConnectDriver(&status);
  card_ListReadersName(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.ReaderCount, 12);
  EXPECT_EQ(cardContext.Reader[9], "Reader 9");
}

// The kept slots and count describe the earlier listing, so after a failure the status has to be
// looked at before they are used.
TEST_F(ReaderListing, NoReadersKeepsSlotsAndCount) {
  int64_t status = -1;
  card_ConnectDriver(&status);
  card_ListReadersName(&status);
  ASSERT_EQ(cardContext.ReaderCount, 2);
  pcsc_double::setReaders({});
  card_ListReadersName(&status);
  EXPECT_EQ(status, static_cast<int32_t>(0x8010002E));
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (8010002e)");
  EXPECT_EQ(cardContext.ReaderCount, 2);
  EXPECT_EQ(cardContext.Reader[0], pcsc_double::kReader0);
}

// The name is shortened without an error; the stored text is then no longer the full name the
// service knows.
TEST_F(ReaderListing, OverlongNameIsCutToTheSlot) {
  const std::string longName(300, 'R');
  pcsc_double::setReaders({longName});
  int64_t status = -1;
  card_ConnectDriver(&status);
  card_ListReadersName(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.Reader[0].view(), longName.substr(0, 255));
}

using Presence = CardTest;

// The return value is false and the status 5041 for both the empty and the one-letter name. No
// driver is connected in this test, and the zero call count shows that none was needed to refuse.
TEST_F(Presence, ShortReaderNameIsRefusedWithoutPcsc) {
  for (const char* name : {"", "V"}) {
    cardContext.ReaderName.set(name);
    int64_t status = -1;
    EXPECT_FALSE(card_CheckCardInsert(&status));
    EXPECT_EQ(status, 5041);
    EXPECT_STREQ(cardContext.strError.c_str(), "ReaderName is not valid. (5041)");
  }
  EXPECT_EQ(pcsc_double::calls(Call::GetStatusChange), 0);
}

TEST_F(Presence, SeesTheCardComeAndGo) {
  int64_t status = -1;
  card_ConnectDriver(&status);
  cardContext.ReaderName.set(pcsc_double::kReader0);
  // True means that the query worked, not that a card is there: the reader is still empty, and
  // ReaderInsert is false.
  EXPECT_TRUE(card_CheckCardInsert(&status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(cardContext.ReaderInsert);
  insert();
  card_CheckCardInsert(&status);
  EXPECT_TRUE(cardContext.ReaderInsert);
  // A failed query leaves the last answer in place.
  pcsc_double::removeCard(pcsc_double::kReader0);
  // Only the next GetStatusChange fails. Since the card has just been removed, the flag that stays
  // true can only be the earlier answer.
  pcsc_double::failNext(Call::GetStatusChange, SCARD_E_TIMEOUT);
  card_CheckCardInsert(&status);
  EXPECT_EQ(status, static_cast<int32_t>(SCARD_E_TIMEOUT));
  EXPECT_TRUE(cardContext.ReaderInsert);
}

using Connection = CardTest;

// connect() leaves exactly one command behind, the SELECT: five header bytes ending in length 08,
// eight bytes of application name, and 00 for Le. The non-zero handle and the T=1 protocol in
// cardContext are what later exchanges start from.
TEST_F(Connection, ConnectsExclusiveT1AndSelectsTheApplication) {
  connect();
  ASSERT_EQ(pcsc_double::sentCommands().size(), 1u);
  EXPECT_EQ(hexOf(pcsc_double::sentCommands()[0]), "00A4040008A00000017295000100");
  EXPECT_NE(cardContext.hCard1, 0);
  EXPECT_EQ(cardContext.card_Protocol, static_cast<int32_t>(SCARD_PROTOCOL_T1));
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
}

// Goes through the ways a connect can fail, all on the one driver context opened at the top. Each
// step changes one thing, the reader name, the forced failure or the card, so the codes can be
// told apart.
TEST_F(Connection, FailuresGetTheirOwnCodes) {
  int64_t status = -1;
  card_ConnectDriver(&status);

  cardContext.ReaderName.set("No Such Reader");
  card_ConnectCard(&status);
  EXPECT_EQ(status, 5012);
  EXPECT_STREQ(cardContext.strError.c_str(), "No this reader. (5012)");

  cardContext.ReaderName.set(pcsc_double::kReader0);
  card_ConnectCard(&status);
  EXPECT_EQ(status, 5013);
  EXPECT_STREQ(cardContext.strError.c_str(),
               "The operation requires a smart card, but no smart card is currently in the device. (8010000c)");

  // The double is told to report a removed card, which yields the same 5013 as the empty reader
  // but the program's own text. A caller that goes by the number cannot tell these two apart.
  pcsc_double::failNext(Call::Connect, SCARD_W_REMOVED_CARD);
  card_ConnectCard(&status);
  EXPECT_EQ(status, 5013);
  EXPECT_STREQ(cardContext.strError.c_str(), "Fisc card is not inserted. (5013)");

  vcard::VirtualCard noApp(profileNamed("noapp"));
  insert(&noApp);
  card_ConnectCard(&status);
  // The connect to the service worked and the SELECT was refused with 6A82, which in decimal is
  // 27266. The handle stays open after this failure, which the next step depends on.
  EXPECT_EQ(status, 27266);
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (6a82)");

  // The connection above is still held: a second exclusive connect is refused.
  card_ConnectCard(&status);
  EXPECT_EQ(status, 5014);
  EXPECT_STREQ(cardContext.strError.c_str(), " Card is already connect and locked. (5014)");
}

TEST_F(Connection, ReleaseWithoutHandlesReportsZeroAndKeepsTheMessage) {
  // Plants a message that neither release would produce, so that its survival proves they wrote
  // nothing.
  card_pcsc_stringify_error(5042);
  int64_t status = -1;
  card_DisconnectCard(&status);
  EXPECT_EQ(status, 0);
  status = -1;
  card_DisconnectDriver(&status);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");
  EXPECT_EQ(pcsc_double::calls(Call::Disconnect) + pcsc_double::calls(Call::Release), 0);
}

// Released in the reverse order of connecting. Each call clears its own handle, the first hCard1
// and the second hContext1.
TEST_F(Connection, DisconnectAndReleaseClearTheirHandles) {
  connect();
  int64_t status = -1;
  card_DisconnectCard(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.hCard1, 0);
  card_DisconnectDriver(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.hContext1, 0);
}

TEST_F(Connection, ContextFailures) {
  int64_t status = -1;
  pcsc_double::failNext(Call::Establish, SCARD_E_NO_SERVICE);
  card_ConnectDriver(&status);
  EXPECT_EQ(status, 5001);
  EXPECT_STREQ(cardContext.strError.c_str(), "no pc/sc reader driver installed. (5001)");
  // A failure without a translation of its own, here 6, is reported as 5011. The text falls back
  // to the hex form, 1393, so the service's original code is not visible to the page.
  pcsc_double::failNext(Call::Establish, 6);
  card_ConnectDriver(&status);
  EXPECT_EQ(status, 5011);
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (1393)");
}

// The card leaves while its handle is still held, so it is the change check that notices, and it
// reports 5035.
TEST_F(Connection, PulledCardBetweenOperations) {
  connect();
  pcsc_double::removeCard(pcsc_double::kReader0);
  int64_t status = -1;
  card_CheckCardChange(&status);
  EXPECT_EQ(status, 5035);
  EXPECT_STREQ(cardContext.strError.c_str(), "Card is Changed or Remove. (5035)");
}

using CardChange = CardTest;

// Three checks: the first stores the card number, the second finds it unchanged, the third meets
// another card. The third does not replace the stored number, so CardNo still names the first card
// after a change.
TEST_F(CardChange, FirstCheckStoresIdentityThenAnotherCardIsAChange) {
  connect();
  int64_t status = -1;
  card_CheckCardChange(&status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(cardContext.CardChange);
  EXPECT_EQ(cardContext.CardNo, "9A510000001234567890123400000001");
  card_CheckCardChange(&status);
  EXPECT_FALSE(cardContext.CardChange);

  vcard::VirtualCard other(profileNamed("other"));
  // Without this the exclusive connection would still be held and the connect below would be
  // refused.
  card_DisconnectCard(&status);
  insert(&other);
  card_ConnectCard(&status);
  ASSERT_EQ(status, 0);
  card_CheckCardChange(&status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(cardContext.CardChange);
  EXPECT_EQ(cardContext.CardNo, "9A510000001234567890123400000001");  // the stored identity stays
}

using Exchange = CardTest;

// Null leaves a field out altogether, which is not the same as "00": the second case ends after
// the four header bytes, the last one closes with a real Le of 00. Lc decides how much data is
// taken, so 02 sends 10 01 and leaves 99 behind.
TEST_F(Exchange, BuildsCommandsFromTheirFields) {
  connect();
  struct Case {
    const char *lc, *data, *le;
    const char* sent;
  } cases[] = {
      {nullptr, nullptr, "10", "00B0000010"},
      {nullptr, nullptr, nullptr, "00B00000"},
      {"02", "1001", nullptr, "00B00000021001"},
      {"02", "100199", "00", "00B0000002100100"},  // data beyond Lc is ignored
  };
  for (const auto& c : cases) {
    TransmitCommand("00", "B0", "00", "00", c.lc, c.data, c.le);
    EXPECT_EQ(hexOf(pcsc_double::sentCommands().back()), c.sent);
  }
}

// Covers a lower-case digit, a missing class byte, data shorter than Lc and an Lc without data.
// The unchanged count proves the refusal came before sending; it starts above zero because
// connect() has sent its SELECT.
TEST_F(Exchange, MalformedFieldsAreRefusedBeforeSending) {
  connect();
  const auto before = pcsc_double::sentCommands().size();
  EXPECT_EQ(TransmitCommand("00", "b0", "00", "00", nullptr, nullptr, "10"), static_cast<int32_t>(SCARD_E_INVALID_PARAMETER));
  EXPECT_EQ(TransmitCommand(nullptr, "B0", "00", "00", nullptr, nullptr, "10"), static_cast<int32_t>(SCARD_E_INVALID_PARAMETER));
  EXPECT_EQ(TransmitCommand("00", "A4", "02", "00", "08", "1001", nullptr), static_cast<int32_t>(SCARD_E_INVALID_PARAMETER));
  EXPECT_EQ(TransmitCommand("00", "A4", "02", "00", "02", nullptr, nullptr), static_cast<int32_t>(SCARD_E_INVALID_PARAMETER));
  EXPECT_EQ(pcsc_double::sentCommands().size(), before);
}

TEST_F(Exchange, StatusWordsAndFailures) {
  connect();
  // A reply without a status word is a failed exchange, not converted here.
  pcsc_double::truncateNextResponse(0);
  // The planted message has to outlast both service failures below; it is replaced only once the
  // card itself answers with an error.
  card_pcsc_stringify_error(5042);
  EXPECT_EQ(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10"), static_cast<int32_t>(SCARD_F_COMM_ERROR));
  EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");

  // A transmission failure comes back raw, with strError and shSW12 untouched.
  EXPECT_EQ(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10"), 0);
  EXPECT_STREQ(cardContext.shSW12.c_str(), "9000");
  pcsc_double::failNext(Call::Transmit, SCARD_E_NOT_TRANSACTED);
  EXPECT_EQ(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10"), static_cast<int32_t>(SCARD_E_NOT_TRANSACTED));
  EXPECT_STREQ(cardContext.shSW12.c_str(), "9000");
  EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");

  // Any other word is converted.
  EXPECT_EQ(TransmitCommand("00", "A4", "02", "00", "02", "7777", nullptr), 27266);
  EXPECT_STREQ(cardContext.shSW12.c_str(), "6A82");
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (6a82)");
}

// Instruction CA is answered with the byte 01 and the word 6602. The result is 0 as for 9000, and
// the real word stays readable in shSW12.
TEST_F(Exchange, SixSixZeroTwoIsSuccess) {
  vcard::CardProfile profile = profileNamed("default");
  profile.forcedAnswers[0xCA] = {0x01, 0x66, 0x02};
  vcard::VirtualCard odd(profile);
  insert(&odd);
  int64_t status = -1;
  card_ConnectDriver(&status);
  cardContext.ReaderName.set(pcsc_double::kReader0);
  card_ConnectCard(&status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(TransmitCommand("00", "CA", "00", "00", nullptr, nullptr, "00"), 0);
  EXPECT_STREQ(cardContext.shSW12.c_str(), "6602");
}

// The raw code is returned first, and the message appears only when it is passed to
// card_pcsc_stringify_error, which hands back the same negative number.
TEST_F(Exchange, WithoutConnectionTheHandleIsInvalid) {
  EXPECT_EQ(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10"), static_cast<int32_t>(SCARD_E_INVALID_HANDLE));
  EXPECT_EQ(card_pcsc_stringify_error(SCARD_E_INVALID_HANDLE), static_cast<int32_t>(SCARD_E_INVALID_HANDLE));
  EXPECT_STREQ(cardContext.strError.c_str(), "The supplied handle was invalid. (80100003)");
}

TEST(ReaderType, AcceptsOneToThreeOnly) {
  card_reset_context();
  int64_t status = 0;
  card_pcsc_stringify_error(0);
  EXPECT_TRUE(card_SetReaderType("2", &status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.ReaderType, 2);
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
  for (const char* bad : {"4", "9", "0", "", "22", "2 "}) {
    // Cleared in each round so that a 5042 from the one before cannot pass for a new refusal. The
    // type stays 2 throughout, the value set before the loop.
    status = 0;
    card_SetReaderType(bad, &status);
    EXPECT_EQ(status, 5042) << bad;
    EXPECT_EQ(cardContext.ReaderType, 2);
  }
  EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");
  status = 0;
  card_SetReaderType(nullptr, &status);
  EXPECT_EQ(status, 5042);
}

// The text is allocated for the caller, who has to release it with NPN_MemFree.
TEST(ComVersion, IsANewCopy) {
  char* version = card_GetComVersion();
  EXPECT_STREQ(version, "1,0,0,2");
  NPN_MemFree(version);
}

}  // namespace
