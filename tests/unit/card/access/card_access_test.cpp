/*
 * Tests card access against the PC/SC double: listing readers, noticing a card, connecting,
 * detecting a changed card and exchanging commands. Operations act on the global cardContext, and
 * page() turns their outcome into the status code and strError text that a page would see. The
 * double injects failures, swaps cards and records the commands sent, so a test can also prove
 * that nothing reached the service. The suite names are aliases of one fixture, CardTest, and
 * differ only in how the tests are grouped. Most exchange tests need connect() first, because the
 * commands go to the card held in cardContext.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "hex_bytes.h"
#include "hex_transmit.h"
#include "pcsc_calls.h"
#include "send_buffer.h"
#include "page_status.h"

using test_support::page;

namespace {

using pcsc_double::Call;

using test_support::hexOf;

using ReaderListing = CardTest;

// The slots are filled beforehand to show which ones are written: two names fill slots 0 and 1,
// slot 2 is emptied as the end mark, and slots 3 to 9 keep their old text.
TEST_F(ReaderListing, FillsSlotsCountAndTheEmptySlotAfterTheLast) {
  int64_t status = page(card_ConnectDriver());
  for (auto& slot : cardContext.Reader) slot.set("earlier");
  // The length 5 is given because the list holds zero bytes; without it the string would end after
  // "A".
  pcsc_double::setRawReaderList(std::string("A\0B\0\0", 5));
  status = page(card_ListReadersName());
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
  EXPECT_EQ(cardContext.ReaderCount, 2);
  EXPECT_EQ(cardContext.Reader[0], "A");
  EXPECT_EQ(cardContext.Reader[1], "B");
  EXPECT_EQ(cardContext.Reader[2], "");
  for (int k = 3; k < 10; ++k) EXPECT_EQ(cardContext.Reader[k], "earlier");
}

// ReaderCount tells how many readers were found, not how many were stored. With twelve readers it
// exceeds the ten slots, so code that walks the slots by this count must stop at the tenth.
TEST_F(ReaderListing, TwelveReadersFillOnlyTenSlots) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("Reader " + std::to_string(i));
  pcsc_double::setReaders(names);
  int64_t status = page(card_ConnectDriver());
  status = page(card_ListReadersName());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.ReaderCount, 12);
  EXPECT_EQ(cardContext.Reader[9], "Reader 9");
}

TEST_F(ReaderListing, NoReadersKeepsSlotsAndCount) {
  int64_t status = page(card_ConnectDriver());
  status = page(card_ListReadersName());
  ASSERT_EQ(cardContext.ReaderCount, 2);
  pcsc_double::setReaders({});
  status = page(card_ListReadersName());
  // PC/SC error codes have the top bit set, so as a 32-bit signed number they are negative. The
  // cast gives the expected value the same sign as the page's code.
  EXPECT_EQ(status, static_cast<int32_t>(0x8010002E));
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (8010002e)");
  EXPECT_EQ(cardContext.ReaderCount, 2);
  EXPECT_EQ(cardContext.Reader[0], pcsc_double::kReader0);
}

// Of 300 characters the first 255 are kept, and the listing still counts as a success.
TEST_F(ReaderListing, OverlongNameIsCutToTheSlot) {
  const std::string longName(300, 'R');
  pcsc_double::setReaders({longName});
  int64_t status = page(card_ConnectDriver());
  status = page(card_ListReadersName());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.Reader[0].view(), longName.substr(0, 255));
}

using Presence = CardTest;

// The name is judged before the context. No driver is connected here, yet the answer is 5041 and
// not the 5011 of a missing context.
TEST_F(Presence, ShortReaderNameIsRefusedWithoutPcsc) {
  for (const char* name : {"", "V"}) {
    cardContext.ReaderName.set(name);
    int64_t status = page(card_CheckCardInsert());
    EXPECT_EQ(status, 5041);
    EXPECT_STREQ(cardContext.strError.c_str(), "ReaderName is not valid. (5041)");
  }
  EXPECT_EQ(pcsc_double::calls(Call::GetStatusChange), 0);
}

TEST_F(Presence, SeesTheCardComeAndGo) {
  int64_t status = page(card_ConnectDriver());
  cardContext.ReaderName.set(pcsc_double::kReader0);
  status = page(card_CheckCardInsert());
  EXPECT_EQ(status, 0);
  // An empty reader is a valid answer, not an error: the status is 0 and only ReaderInsert tells
  // that no card is there.
  EXPECT_FALSE(cardContext.ReaderInsert);
  insert();
  status = page(card_CheckCardInsert());
  EXPECT_TRUE(cardContext.ReaderInsert);
  // A failed query leaves the last answer in place.
  pcsc_double::removeCard(pcsc_double::kReader0);
  // The card is really gone, but the injected timeout hides it and ReaderInsert stays true. A
  // caller must therefore look at the status before it believes the flag.
  pcsc_double::failNext(Call::GetStatusChange, SCARD_E_TIMEOUT);
  status = page(card_CheckCardInsert());
  EXPECT_EQ(status, static_cast<int32_t>(SCARD_E_TIMEOUT));
  EXPECT_TRUE(cardContext.ReaderInsert);
}

using Connection = CardTest;

TEST_F(Connection, ConnectsExclusiveT1AndSelectsTheApplication) {
  connect();
  ASSERT_EQ(pcsc_double::sentCommands().size(), 1u);
  // The command reads as header 00A40400, Lc 08, the eight bytes A000000172950001 and Le 00.
  EXPECT_EQ(hexOf(pcsc_double::sentCommands()[0]), "00A4040008A00000017295000100");
  EXPECT_NE(cardContext.hCard1, 0);
  EXPECT_EQ(cardContext.card_Protocol, static_cast<int32_t>(SCARD_PROTOCOL_T1));
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
}

// The steps build on each other: one driver context serves them all, and the failed selection near
// the end leaves the connection that the last step runs into.
TEST_F(Connection, FailuresGetTheirOwnCodes) {
  int64_t status = page(card_ConnectDriver());

  cardContext.ReaderName.set("No Such Reader");
  status = page(card_ConnectCard());
  EXPECT_EQ(status, 5012);
  EXPECT_STREQ(cardContext.strError.c_str(), "No this reader. (5012)");

  cardContext.ReaderName.set(pcsc_double::kReader0);
  status = page(card_ConnectCard());
  EXPECT_EQ(status, 5013);
  EXPECT_STREQ(cardContext.strError.c_str(),
               "The operation requires a smart card, but no smart card is currently in the device. (8010000c)");

  // This gives the same 5013 as the empty reader above but a different message, so the code alone
  // does not tell the two apart.
  pcsc_double::failNext(Call::Connect, SCARD_W_REMOVED_CARD);
  status = page(card_ConnectCard());
  EXPECT_EQ(status, 5013);
  EXPECT_STREQ(cardContext.strError.c_str(), "Fisc card is not inserted. (5013)");

  vcard::VirtualCard noApp(profileNamed("noapp"));
  insert(&noApp);
  status = page(card_ConnectCard());
  // The card's status word is passed on as a number: 27266 is 0x6A82.
  EXPECT_EQ(status, 27266);
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (6a82)");

  // The connection above is still held: a second exclusive connect is refused.
  status = page(card_ConnectCard());
  EXPECT_EQ(status, 5014);
  EXPECT_STREQ(cardContext.strError.c_str(), " Card is already connect and locked. (5014)");
}

// With no handle held, both calls succeed without a PC/SC call and without a message, so the text
// of an earlier failure stays for the page to read.
TEST_F(Connection, ReleaseWithoutHandlesReportsZeroAndKeepsTheMessage) {
  cardContext.strError.set("ReaderType is not valid. (5042)");
  int64_t status = page(card_DisconnectCard());
  EXPECT_EQ(status, 0);
  status = -1;
  status = page(card_DisconnectDriver());
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");
  EXPECT_EQ(pcsc_double::calls(Call::Disconnect) + pcsc_double::calls(Call::Release), 0);
}

// The handles must go back to 0 because later calls judge by them whether there is a connection or
// a context.
TEST_F(Connection, DisconnectAndReleaseClearTheirHandles) {
  connect();
  int64_t status = page(card_DisconnectCard());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.hCard1, 0);
  status = page(card_DisconnectDriver());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.hContext1, 0);
}

TEST_F(Connection, ContextFailures) {
  int64_t status = -1;
  pcsc_double::failNext(Call::Establish, SCARD_E_NO_SERVICE);
  status = page(card_ConnectDriver());
  EXPECT_EQ(status, 5001);
  EXPECT_STREQ(cardContext.strError.c_str(), "no pc/sc reader driver installed. (5001)");
  pcsc_double::failNext(Call::Establish, 6);
  status = page(card_ConnectDriver());
  EXPECT_EQ(status, 5011);
  // The message prints the status in hexadecimal: 5011 is 0x1393.
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (1393)");
}

// Before ConnectDriver, and after DisconnectDriver, what needs the context
// says so rather than passing the service a handle of 0.
TEST_F(Connection, WithoutTheDriverTheContextsUsersAnswerNoContext) {
  insert();
  cardContext.ReaderName.set(pcsc_double::kReader0);
  // The first round runs with a context that was never established, the second with one that was
  // established and released; both must look the same to the operations.
  for (bool released : {false, true}) {
    if (released) {
      EXPECT_EQ(page(card_ConnectDriver()), 0);
      EXPECT_EQ(page(card_DisconnectDriver()), 0);
    }
    for (const auto& operation : {card_ConnectCard, card_ListReadersName, card_CheckCardInsert}) {
      // Clearing the text each time proves that the message comes from this operation and not from
      // the one before.
      cardContext.strError.clear();
      EXPECT_EQ(page(operation()), 5011);
      EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (1393)");
    }
  }
  EXPECT_EQ(pcsc_double::calls(Call::Connect) + pcsc_double::calls(Call::ListReaders) +
                pcsc_double::calls(Call::GetStatusChange),
            0);
}

TEST_F(Connection, PulledCardBetweenOperations) {
  connect();
  pcsc_double::removeCard(pcsc_double::kReader0);
  int64_t status = page(card_CheckCardChange());
  EXPECT_EQ(status, 5035);
  EXPECT_STREQ(cardContext.strError.c_str(), "Card is Changed or Remove. (5035)");
}

// The module's own handle to a card that is gone keeps the reader locked:
// ConnectCard lets go of it first, as DisconnectCard would; a live one stays.
TEST_F(Connection, PulledCardAnswersNoCardUntilPutBackThenConnects) {
  connect();
  pcsc_double::removeCard(pcsc_double::kReader0);
  // The first round starts with the stale handle and the second with none. Both must answer 5013,
  // as a handle still held would turn the second answer into 5014.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(page(card_ConnectCard()), 5013);
    EXPECT_STREQ(cardContext.strError.c_str(),
                 "The operation requires a smart card, but no smart card is currently in the device. (8010000c)");
    EXPECT_EQ(cardContext.hCard1, 0);
  }
  insert();
  EXPECT_EQ(page(card_ConnectCard()), 0) << cardContext.strError.c_str();
  EXPECT_EQ(pcsc_double::openHandles(), 1u);
}

// One thing that can happen between two calls of ConnectCard. A status of 0 means that a new
// connection replaced the old one, and 5014 that the first is still alive and was kept.
struct HeldHandleCase {
  const char* name;
  std::function<void(vcard::VirtualCard& ours, vcard::VirtualCard& other)> meanwhile;  // after the first connection
  const char* reader;  // ReaderName for the second ConnectCard
  int64_t status;
};

class HeldHandle : public CardTest, public ::testing::WithParamInterface<HeldHandleCase> {};

TEST_P(HeldHandle, SecondConnectLetsGoOfAHandleNoPageCanUse) {
  const HeldHandleCase& c = GetParam();
  connect();
  const SCARDHANDLE first = cardContext.hCard1;
  vcard::VirtualCard other(profileNamed("other"));
  c.meanwhile(*card, other);
  // The name changes only after the first connection, so the held handle may belong to a different
  // reader than the one now asked for.
  cardContext.ReaderName.set(c.reader);

  EXPECT_EQ(page(card_ConnectCard()), c.status) << cardContext.strError.c_str();
  EXPECT_EQ(pcsc_double::openHandles(), 1u) << "the first handle is let go";
  // Status and handle must agree: 5014 goes with the unchanged first handle, 0 with a new one.
  EXPECT_EQ(cardContext.hCard1 == first, c.status != 0);
  if (c.status == 0) {
    EXPECT_EQ(cardContext.ConnectedReader, c.reader);
  }
}

const HeldHandleCase kHeldHandles[] = {
    {"LiveConnectionStaysLocked", [](vcard::VirtualCard&, vcard::VirtualCard&) {}, pcsc_double::kReader0, 5014},
    {"PulledAndPutBack",
     [](vcard::VirtualCard& ours, vcard::VirtualCard&) {
       // Even the same card put back ends the old connection, since a handle is bound to one
       // insertion and not to the card's identity.
       pcsc_double::removeCard(pcsc_double::kReader0);
       pcsc_double::insertCard(pcsc_double::kReader0, &ours);
     },
     pcsc_double::kReader0, 0},
    {"PutBackAnotherCard",
     [](vcard::VirtualCard&, vcard::VirtualCard& other) {
       pcsc_double::removeCard(pcsc_double::kReader0);
       pcsc_double::insertCard(pcsc_double::kReader0, &other);
     },
     pcsc_double::kReader0, 0},
    {"CardReset", [](vcard::VirtualCard&, vcard::VirtualCard&) { pcsc_double::resetCard(pcsc_double::kReader0); },
     pcsc_double::kReader0, 0},
    {"PulledAndPutBackBetweenCheckAndConnect",
     [](vcard::VirtualCard&, vcard::VirtualCard& other) {
       // The swap runs inside the second ConnectCard, just as it makes its connect call. Whatever
       // it checked earlier still saw the first card, so a check beforehand is not enough to get
       // status 0 here.
       pcsc_double::beforeNext(Call::Connect, [&other] {
         pcsc_double::removeCard(pcsc_double::kReader0);
         pcsc_double::insertCard(pcsc_double::kReader0, &other);
       });
     },
     pcsc_double::kReader0, 0},
    {"AnotherReader",
     [](vcard::VirtualCard&, vcard::VirtualCard& other) { pcsc_double::insertCard(pcsc_double::kReader1, &other); },
     pcsc_double::kReader1, 0},
    {"DriverConnectedAgain",
     [](vcard::VirtualCard&, vcard::VirtualCard&) {
       // The driver is released while the card is still connected, so the second ConnectCard runs
       // under a new context with a handle left from the old one.
       EXPECT_EQ(page(card_DisconnectDriver()), 0);
       EXPECT_EQ(page(card_ConnectDriver()), 0);
     },
     pcsc_double::kReader0, 0},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Connection, HeldHandle, ::testing::ValuesIn(kHeldHandles),
                         [](const auto& tc) { return std::string(tc.param.name); });

using CardChange = CardTest;

// The first check has nothing to compare with, so it stores the card's identity and reports no
// change. Later checks compare with that stored identity and do not replace it, even when another
// card is found.
TEST_F(CardChange, FirstCheckStoresIdentityThenAnotherCardIsAChange) {
  connect();
  int64_t status = page(card_CheckCardChange());
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(cardContext.CardChange);
  EXPECT_EQ(cardContext.CardNo, "9A510000001234567890123400000001");
  status = page(card_CheckCardChange());
  EXPECT_FALSE(cardContext.CardChange);

  vcard::VirtualCard other(profileNamed("other"));
  status = page(card_DisconnectCard());
  insert(&other);
  status = page(card_ConnectCard());
  ASSERT_EQ(status, 0);
  status = page(card_CheckCardChange());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(cardContext.CardChange);
  EXPECT_EQ(cardContext.CardNo, "9A510000001234567890123400000001");  // the stored identity stays
}

using Exchange = CardTest;

// Absent fields leave no byte behind: with neither Lc nor Le only the four header bytes are sent.
// In the last case Lc 02 takes 1001 from 100199, and Le 00 follows directly.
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
    (void)TransmitCommand("00", "B0", "00", "00", c.lc, c.data, c.le);
    EXPECT_EQ(hexOf(pcsc_double::sentCommands().back()), c.sent);
  }
}

// Compares the outcome itself, before page() turns it into a code and a message.
bool isPcsc(CardOutcome outcome, LONG code) { return outcome.is(CardOutcome::pcsc(code)); }

// The four commands fail for lower-case hex, a missing CLA, an Lc of 8 with only two bytes of
// data, and an Lc of 2 with no data. The unchanged number of sent commands shows that none reached
// the card.
TEST_F(Exchange, MalformedFieldsAreRefusedBeforeSending) {
  connect();
  const auto before = pcsc_double::sentCommands().size();
  EXPECT_TRUE(isPcsc(TransmitCommand("00", "b0", "00", "00", nullptr, nullptr, "10").outcome(), SCARD_E_INVALID_PARAMETER));
  EXPECT_TRUE(isPcsc(TransmitCommand(nullptr, "B0", "00", "00", nullptr, nullptr, "10").outcome(), SCARD_E_INVALID_PARAMETER));
  EXPECT_TRUE(isPcsc(TransmitCommand("00", "A4", "02", "00", "08", "1001", nullptr).outcome(), SCARD_E_INVALID_PARAMETER));
  EXPECT_TRUE(isPcsc(TransmitCommand("00", "A4", "02", "00", "02", nullptr, nullptr).outcome(), SCARD_E_INVALID_PARAMETER));
  EXPECT_EQ(pcsc_double::sentCommands().size(), before);
}

TEST_F(Exchange, StatusWordsAndFailures) {
  connect();
  cardContext.strError.set("before");
  // A reply without a status word is a failed exchange.
  pcsc_double::truncateNextResponse(0);
  EXPECT_TRUE(isPcsc(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10").outcome(), SCARD_F_COMM_ERROR));

  // A transmission failure is the service's code, with shSW12 untouched.
  EXPECT_TRUE(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10").ok());
  EXPECT_STREQ(cardContext.shSW12.c_str(), "9000");
  pcsc_double::failNext(Call::Transmit, SCARD_E_NOT_TRANSACTED);
  EXPECT_TRUE(isPcsc(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10").outcome(), SCARD_E_NOT_TRANSACTED));
  EXPECT_STREQ(cardContext.shSW12.c_str(), "9000");

  // Any other word is the card's.
  EXPECT_TRUE(TransmitCommand("00", "A4", "02", "00", "02", "7777", nullptr).outcome().is(CardOutcome::statusWord(0x6A82)));
  EXPECT_STREQ(cardContext.shSW12.c_str(), "6A82");
  // The exchange itself records no message.
  EXPECT_STREQ(cardContext.strError.c_str(), "before");
}

TEST_F(Exchange, SixSixZeroTwoIsSuccess) {
  vcard::CardProfile profile = profileNamed("default");
  // The forced answer is keyed by the instruction byte and holds one data byte, 01, followed by
  // the status word 6602. Other instructions are answered as usual, so the connection's SELECT
  // still works.
  profile.forcedAnswers[0xCA] = {0x01, 0x66, 0x02};
  vcard::VirtualCard odd(profile);
  insert(&odd);
  int64_t status = page(card_ConnectDriver());
  cardContext.ReaderName.set(pcsc_double::kReader0);
  status = page(card_ConnectCard());
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(TransmitCommand("00", "CA", "00", "00", nullptr, nullptr, "00").ok());
  EXPECT_STREQ(cardContext.shSW12.c_str(), "6602");
}

// The same number can mean different things by call: 6 from EstablishContext becomes the program's
// own "no context", while from ReleaseContext it stays a plain PC/SC code. A removed card is
// likewise translated for Connect but not for Transmit.
TEST(PcscDoor, ACodeMeansWhatItsCallMakesOfIt) {
  using pcsc::Call;
  struct Case {
    Call call;
    int64_t returned;
    CardOutcome expected;
  } cases[] = {
      {Call::EstablishContext, 0, CardOutcome::success()},
      {Call::EstablishContext, 6, CardOutcome::program(kStatusNoContext)},
      {Call::ReleaseContext, 6, CardOutcome::pcsc(6)},
      {Call::Connect, SCARD_W_REMOVED_CARD, CardOutcome::program(kStatusNoCard)},
      {Call::Transmit, SCARD_W_REMOVED_CARD, CardOutcome::pcsc(SCARD_W_REMOVED_CARD)},
      {Call::Connect, SCARD_E_SHARING_VIOLATION, CardOutcome::pcsc(SCARD_E_SHARING_VIOLATION)},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(pcsc::outcomeOf(c.call, c.returned).is(c.expected)) << static_cast<int>(c.call) << " " << c.returned;
}

TEST(SendBuffer, HoldsTheCommandAndIsWipedWhenItGoes) {
  // A PIN block's bytes: nothing of them may stay behind the exchange.
  CardApdu command(0x00, 0x20, 0x00, 0x10);
  const uint8_t block[] = {0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(command.setData(block));
  // The buffer is built in storage that the test owns, so its bytes can still be read after the
  // destructor has run. The storage must have the alignment of the type for the placement new.
  alignas(pcsc::SendBuffer) unsigned char storage[sizeof(pcsc::SendBuffer)] = {};
  auto* buffer = new (storage) pcsc::SendBuffer(command);
  EXPECT_EQ(hexOf({buffer->bytes().begin(), buffer->bytes().end()}), "00200010081234FFFFFFFFFFFF");
  buffer->~SendBuffer();
  // Every byte of the object must be zero, not just the command's 13, so a member added to
  // SendBuffer has to be cleared too.
  for (unsigned char b : storage) ASSERT_EQ(b, 0);
}

// An exchange without a connection answers with the PC/SC code for an invalid handle, unlike the
// operations that lack a context and answer 5011.
TEST_F(Exchange, WithoutConnectionTheHandleIsInvalid) {
  EXPECT_EQ(page(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10").outcome()),
            static_cast<int32_t>(SCARD_E_INVALID_HANDLE));
  EXPECT_STREQ(cardContext.strError.c_str(), "The supplied handle was invalid. (80100003)");
}

// This test has no fixture, so it resets the global context itself. The value must be exactly one
// character from 1 to 3: "22" and "2 " are refused, and a refusal keeps the type set before.
TEST(ReaderType, AcceptsOneToThreeOnly) {
  cardContext.reset();
  int64_t status = 0;
  cardContext.strError.set("Command successful. (0)");
  status = page(card_SetReaderType("2"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cardContext.ReaderType, 2);
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
  for (const char* bad : {"4", "9", "0", "", "22", "2 "}) {
    status = 0;
    status = page(card_SetReaderType(bad));
    EXPECT_EQ(status, 5042) << bad;
    EXPECT_EQ(cardContext.ReaderType, 2);
  }
  EXPECT_STREQ(cardContext.strError.c_str(), "ReaderType is not valid. (5042)");
  status = 0;
  status = page(card_SetReaderType(nullptr));
  EXPECT_EQ(status, 5042);
}

TEST(ComVersion, Is1002) { EXPECT_STREQ(card_GetComVersion(), "1,0,0,2"); }

}  // namespace
