#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "card_context.h"
#include "card_response.h"
#include "card_status.h"

namespace {

// The outcome a code of the table stands for: PC/SC codes are 0x801000xx,
// card status words 0x6xxx and 0x9000, the rest the program's own.
CardOutcome outcomeOf(int64_t code) {
  const auto value = static_cast<uint32_t>(code);
  if ((value & 0xFFFFFF00u) == 0x80100000u) return CardOutcome::pcsc(code);
  if ((value & 0xF000u) == 0x6000u || value == 0x9000u) return CardOutcome::statusWord(static_cast<int32_t>(code));
  return CardOutcome::program(code);
}

struct Conversion {
  int64_t code;
  const char* message;
  int64_t returned;
};

// Every row of both tables, with the printed value and the returned code.
const Conversion kConversions[] = {
    {0x80100001, "An internal consistency check failed. (80100001)", -2146435071},
    {0x80100002, "The action was canceled by an SCardCancel request. (80100002)", -2146435070},
    {0x80100003, "The supplied handle was invalid. (80100003)", -2146435069},
    {0x80100004, "One or more of the supplied parameters could not be properly interpreted. (80100004)", -2146435068},
    {0x80100005, "Registry startup information is missing or invalid. (80100005)", -2146435067},
    {0x80100006, "Not enough memory available to complete this command. (80100006)", -2146435066},
    {0x80100007, "An internal consistency timer has expired. (80100007)", -2146435065},
    {0x80100008, "The data buffer for returned data is too small for the returned data. (80100008)", -2146435064},
    {0x80100009, "No this reader. (5012)", 5012},
    {0x8010000A, "The user-specified time-out value has expired. (8010000a)", -2146435062},
    {0x8010000B, " Card is already connect and locked. (5014)", 5014},
    {0x8010000C, "The operation requires a smart card, but no smart card is currently in the device. (8010000c)", 5013},
    {0x8010000D, "The specified smart card name is not recognized. (8010000d)", -2146435059},
    {0x8010000E, "The system could not dispose of the media in the requested manner. (8010000e)", -2146435058},
    {0x8010000F, "The requested protocols are incompatible with the protocol currently in use with the card. (8010000f)", -2146435057},
    {0x80100010, "The reader or card is not ready to accept commands. (80100010)", -2146435056},
    {0x80100011, "One or more of the supplied parameter values could not be properly interpreted. (80100011)", -2146435055},
    {0x80100012, "The action was canceled by the system, presumably to log off or shut down. (80100012)", -2146435054},
    {0x80100013, "An internal communications error has been detected. (80100013)", -2146435053},
    {0x80100014, "An internal error has been detected, but the source is unknown. (80100014)", -2146435052},
    {0x80100015, "An ATR string obtained from the registry is not a valid ATR string. (80100015)", -2146435051},
    {0x80100016, "An attempt was made to end a nonexistent transaction. (80100016)", -2146435050},
    {0x80100017, "The specified reader is not currently available for use. (80100017)", -2146435049},
    {0x80100018, "Other Error! (80100018)", -2146435048},
    {0x80100019, "The PCI receive buffer was too small. (80100019)", -2146435047},
    {0x8010001A, "The reader driver does not meet minimal requirements for support. (8010001a)", -2146435046},
    {0x8010001B, "The reader driver did not produce a unique reader name. (8010001b)", -2146435045},
    {0x8010001C, "The smart card does not meet minimal requirements for support. (8010001c)", -2146435044},
    {0x8010001D, "no pc/sc reader driver installed. (5001)", 5001},
    {0x8010001E, "The smart card resource manager has shut down. (8010001e)", -2146435042},
    {0x8010001F, "This smart card does not support the requested feature. (8010001f)", -2146435041},
    {0x80100065, "The smart card is not responding to a reset. (80100065)", -2146434971},
    {0x80100066, "Power has been removed from the smart card, so that further communication is not possible. (80100066)", -2146434970},
    {0x80100067, "Other Error! (80100067)", -2146434969},
    {0x80100068, "The smart card has been reset, so any shared state information is invalid. (13ab)", 5035},
    {0x80100069, "Card is Changed or Remove. (5035)", 5035},
    {0x8010002E, "Other Error! (8010002e)", -2146435026},
    {0, "Command successful. (0)", 0},
    {5004, "Safari/Firefox Url No Support! (5004)", 5004},
    {5011, "Other Error! (1393)", 5011},
    {5013, "Fisc card is not inserted. (5013)", 5013},
    {5021, "Card is not connect (139d)", 5021},
    {5031, "PIN Error. (5031)", 5031},
    {5032, "FISC Card Locked (over error try 3 times). (5032)", 5032},
    {5033, "PIN is not verifyed. (5033)", 5033},
    {5034, "Web Server is not Bank's (check 'ATM'). (5034)", 5034},
    {5035, "Card is Changed or Remove. (5035)", 5035},
    {5036, "User Cancel to do Txn Tac. (5036)", 5036},
    {5037, "User confirm time out (2nd gen reader input pin). (5037)", 5037},
    {5038, "No this AccountNo. (5038)", 5038},
    {5041, "ReaderName is not valid. (5041)", 5041},
    {5042, "ReaderType is not valid. (5042)", 5042},
    {5043, " SessionKey is not valid. (5043)", 5043},
    {5044, " FdId is not valid. (5044)", 5044},
    {5045, " FdChkCode is not valid. (5045)", 5045},
    {5046, " AccountNo is not valid. (5046)", 5046},
    {5047, " PCode is not valid. (5047)", 5047},
    {5049, " InBankNo is not valid. (5049)", 5049},
    {5050, " InAccountNo is not valid. (5050)", 5050},
    {5051, " Amount is not valid. (5051)", 5051},
    {5052, " ServerDateTime is not valid. (5052)", 5052},
    {5053, " FeeType  is not valid. (5053)", 5053},
    {5054, " FeeName is not valid. (5054)", 5054},
    {5057, " MerchantId is not valid. (5057)", 5057},
    {5058, " C4 Key Auth Error (5058)", 5058},
    {5071, "Other Error! (13cf)", 5071},
    {5072, "Other Error! (13d0)", 5072},
    {6002, "Other Error! (1772)", 6002},
    {0x6608, "PIN Error. (5031)", 5031},
    {0x6610, "PIN is not verifyed. (5033)", 5033},
    {0x6620, "FISC Card Locked (over error try 3 times). (5032)", 5032},
    {0x69F0, "User Cancel to do Txn Tac. (5036)", 5036},
    {0x9000, "Command successful. (0)", 0},
    {0x6A82, "Other Error! (6a82)", 27266},
};

TEST(StatusConversion, EveryCodeGetsItsMessageAndNormalisedCode) {
  for (const auto& c : kConversions) {
    SCOPED_TRACE(c.message);
    const PageStatus page = card_page_status(outcomeOf(c.code));
    EXPECT_EQ(page.code, c.returned);
    EXPECT_TRUE(page.hasMessage);
    EXPECT_EQ(std::string(page.message.view()), c.message);
  }
}

TEST(StatusConversion, TheMappingIsPureAndNegativeCodesAreTheir32BitValue) {
  cardContext.strError.set("before");
  // The page sees PC/SC codes as negative int32; that value is the same code.
  const PageStatus page = card_page_status(CardOutcome::pcsc(-2146435062));
  EXPECT_EQ(page.code, -2146435062);
  EXPECT_STREQ(page.message.c_str(), "The user-specified time-out value has expired. (8010000a)");
  EXPECT_STREQ(cardContext.strError.c_str(), "before");
}

TEST(StatusConversion, TheSourceDecidesTheRowNotTheNumber) {
  // The card gone from the service reads as 5013 with the service's message;
  // the program's own 5013 has the connect's message. Neither passes for the other.
  const PageStatus service = card_page_status(CardOutcome::pcsc(0x8010000C));
  EXPECT_EQ(service.code, 5013);
  EXPECT_STREQ(service.message.c_str(),
               "The operation requires a smart card, but no smart card is currently in the device. (8010000c)");
  EXPECT_STREQ(card_page_status(CardOutcome::program(kStatusNoCard)).message.c_str(),
               "Fisc card is not inserted. (5013)");
  // A PC/SC number given as the program's has no row.
  EXPECT_STREQ(card_page_status(CardOutcome::program(0x8010000C)).message.c_str(), "Other Error! (8010000c)");
}

TEST(StatusConversion, ASilentOutcomeIsItsRawCodeWithoutAMessage) {
  struct Case {
    CardOutcome outcome;
    int32_t code;
  } cases[] = {
      {CardOutcome::success().silent(), 0},
      {CardOutcome::pcsc(0x80100069).silent(), static_cast<int32_t>(0x80100069)},  // not normalised to 5035
      {CardOutcome::statusWord(0x6A82).silent(), 0x6A82},
  };
  for (const auto& c : cases) {
    const PageStatus page = card_page_status(c.outcome);
    EXPECT_EQ(page.code, c.code);
    EXPECT_FALSE(page.hasMessage);
  }
}

TEST(Outcome, SuccessWhateverItsSourceAndNoWayBackToANumber) {
  EXPECT_TRUE(CardOutcome::pcsc(0).ok());
  EXPECT_TRUE(CardOutcome::statusWord(0x9000).ok());
  EXPECT_FALSE(CardOutcome::statusWord(0x6602).ok());  // only the exchange counts it as success
  EXPECT_TRUE(CardOutcome::statusWord(0x6620).is(CardOutcome::statusWord(0x6620).silent()));
  EXPECT_FALSE(CardOutcome::statusWord(0x6620).is(CardOutcome::program(0x6620)));
  // An outcome is no number, and a page status no outcome: neither a missed
  // nor a second conversion compiles.
  static_assert(!std::is_convertible_v<CardOutcome, int64_t>);
  static_assert(!std::is_constructible_v<CardOutcome, int64_t>);
  static_assert(!std::is_constructible_v<CardOutcome, PageStatus>);
}

TEST(StatusWord, BeforeAnyExchangeIsEmpty) {
  cardContext.reset();
  EXPECT_TRUE(cardContext.shSW12.empty());
}

TEST(StatusWord, ReadFromTheLastTwoReceivedBytes) {
  const uint8_t answer[] = {0x12, 0x6A, 0x82};
  const CardResponse response = CardResponse::answered(answer);
  EXPECT_EQ(response.statusWord(), 0x6A82);
  EXPECT_TRUE(response.outcome().is(CardOutcome::statusWord(0x6A82)));
  ASSERT_EQ(response.data().size(), 1u);
  EXPECT_EQ(response.data()[0], 0x12);
  // No room for a status word: never read before the answer, a failed exchange.
  const CardResponse cut = CardResponse::answered(std::span(answer, 1));
  EXPECT_EQ(cut.statusWord(), 0);
  EXPECT_TRUE(cut.data().empty());
  EXPECT_TRUE(cut.outcome().is(CardOutcome::pcsc(PcscCode::CommError)));
}

TEST(StatusWord, TextStopsAtAZeroByteAndTheDataEnd) {
  const uint8_t answer[] = {'A', 'B', 0x00, 'C', 'D', 0x90, 0x00};
  const CardResponse response = CardResponse::answered(answer);
  EXPECT_TRUE(response.ok());
  EXPECT_EQ(response.text(0, 5), "AB");
  EXPECT_EQ(response.text(3, 8), "CD");  // never the status bytes behind the data
  EXPECT_EQ(response.text(9, 2), "");
  EXPECT_TRUE(response.holds(5));
  EXPECT_FALSE(response.holds(6));
}

}  // namespace
