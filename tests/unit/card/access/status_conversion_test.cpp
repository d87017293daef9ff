#include <gtest/gtest.h>

#include <PCSC/winscard.h>

#include <cstdio>
#include <string>
#include <type_traits>

#include "card_context.h"
#include "card_response.h"
#include "card_status.h"

namespace {

// What the page is told of a code: the message and the code it gets back.
struct Told {
  std::string message;
  int64_t code;
};

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

Told otherError(uint32_t code) { return {"Other Error! (" + hex(code) + ")", code}; }

// PC/SC's documented meaning of its codes, by the platform's names: the page
// reads these, with the code in hexadecimal, and gets the code back.
struct Documented {
  uint32_t code;
  const char* text;
};
const Documented kDocumented[] = {
    {SCARD_F_INTERNAL_ERROR, "An internal consistency check failed."},
    {SCARD_E_CANCELLED, "The action was canceled by an SCardCancel request."},
    {SCARD_E_INVALID_HANDLE, "The supplied handle was invalid."},
    {SCARD_E_INVALID_PARAMETER, "One or more of the supplied parameters could not be properly interpreted."},
    {SCARD_E_INVALID_TARGET, "Registry startup information is missing or invalid."},
    {SCARD_E_NO_MEMORY, "Not enough memory available to complete this command."},
    {SCARD_F_WAITED_TOO_LONG, "An internal consistency timer has expired."},
    {SCARD_E_INSUFFICIENT_BUFFER, "The data buffer for returned data is too small for the returned data."},
    {SCARD_E_TIMEOUT, "The user-specified time-out value has expired."},
    {SCARD_E_UNKNOWN_CARD, "The specified smart card name is not recognized."},
    {SCARD_E_CANT_DISPOSE, "The system could not dispose of the media in the requested manner."},
    {SCARD_E_PROTO_MISMATCH, "The requested protocols are incompatible with the protocol currently in use with the card."},
    {SCARD_E_NOT_READY, "The reader or card is not ready to accept commands."},
    {SCARD_E_INVALID_VALUE, "One or more of the supplied parameter values could not be properly interpreted."},
    {SCARD_E_SYSTEM_CANCELLED, "The action was canceled by the system, presumably to log off or shut down."},
    {SCARD_F_COMM_ERROR, "An internal communications error has been detected."},
    {SCARD_F_UNKNOWN_ERROR, "An internal error has been detected, but the source is unknown."},
    {SCARD_E_INVALID_ATR, "An ATR string obtained from the registry is not a valid ATR string."},
    {SCARD_E_NOT_TRANSACTED, "An attempt was made to end a nonexistent transaction."},
    {SCARD_E_READER_UNAVAILABLE, "The specified reader is not currently available for use."},
    {SCARD_E_PCI_TOO_SMALL, "The PCI receive buffer was too small."},
    {SCARD_E_READER_UNSUPPORTED, "The reader driver does not meet minimal requirements for support."},
    {SCARD_E_DUPLICATE_READER, "The reader driver did not produce a unique reader name."},
    {SCARD_E_CARD_UNSUPPORTED, "The smart card does not meet minimal requirements for support."},
    {SCARD_E_SERVICE_STOPPED, "The smart card resource manager has shut down."},
    {SCARD_E_UNSUPPORTED_FEATURE, "This smart card does not support the requested feature."},
};

// Where the page is told otherwise than the documentation: the system's own
// texts and codes for a missing reader, a held card, no service, no card and a
// changed card; and two texts one code off (each the documented text of the
// next code up), which the system shows as they are.
struct PagesOwn {
  uint32_t code;
  Told told;
};
const PagesOwn kPagesOwn[] = {
    {SCARD_E_UNKNOWN_READER, {"No this reader. (5012)", 5012}},
    {SCARD_E_SHARING_VIOLATION, {" Card is already connect and locked. (5014)", 5014}},
    {SCARD_E_NO_SERVICE, {"no pc/sc reader driver installed. (5001)", 5001}},
    {SCARD_E_NO_SMARTCARD,
     {"The operation requires a smart card, but no smart card is currently in the device. (8010000c)", 5013}},
    {SCARD_W_RESET_CARD, {"The smart card has been reset, so any shared state information is invalid. (13ab)", 5035}},
    {SCARD_W_REMOVED_CARD, {"Card is Changed or Remove. (5035)", 5035}},
    {SCARD_W_UNSUPPORTED_CARD,
     {"The smart card is not responding to a reset. (80100065)", static_cast<int32_t>(SCARD_W_UNSUPPORTED_CARD)}},
    {SCARD_W_UNRESPONSIVE_CARD,
     {"Power has been removed from the smart card, so that further communication is not possible. (80100066)",
      static_cast<int32_t>(SCARD_W_UNRESPONSIVE_CARD)}},
};

Told pcscExpected(uint32_t code) {
  for (const auto& p : kPagesOwn)
    if (p.code == code) return p.told;
  for (const auto& d : kDocumented)
    if (d.code == code) return {std::string(d.text) + " (" + hex(code) + ")", static_cast<int32_t>(code)};
  return {otherError(code).message, static_cast<int32_t>(code)};
}

// The program's own codes and the page's texts for them, the code in decimal;
// success and "not connected" print theirs in hexadecimal.
struct ProgramText {
  int64_t code;
  const char* text;
  bool printedHex = false;
};
const ProgramText kProgramTexts[] = {
    {0, "Command successful.", true},
    {5004, "Safari/Firefox Url No Support!"},
    {5013, "Fisc card is not inserted."},
    {5021, "Card is not connect", true},
    {5031, "PIN Error."},
    {5032, "FISC Card Locked (over error try 3 times)."},
    {5033, "PIN is not verifyed."},
    {5034, "Web Server is not Bank's (check 'ATM')."},
    {5035, "Card is Changed or Remove."},
    {5036, "User Cancel to do Txn Tac."},
    {5037, "User confirm time out (2nd gen reader input pin)."},
    {5038, "No this AccountNo."},
    {5041, "ReaderName is not valid."},
    {5042, "ReaderType is not valid."},
    {5043, " SessionKey is not valid."},
    {5044, " FdId is not valid."},
    {5045, " FdChkCode is not valid."},
    {5046, " AccountNo is not valid."},
    {5047, " PCode is not valid."},
    {5049, " InBankNo is not valid."},
    {5050, " InAccountNo is not valid."},
    {5051, " Amount is not valid."},
    {5052, " ServerDateTime is not valid."},
    {5053, " FeeType  is not valid."},
    {5054, " FeeName is not valid."},
    {5057, " MerchantId is not valid."},
    {5058, " C4 Key Auth Error"},
    // DoApplyTAC's values that its window would not show whole: a refusal
    // added after the others, so the page knows nothing was signed.
    {5073,
     "DoApplyTAC values: 1 to 3 values split at each '&', each not empty, of at most 24 columns and of printable "
     "ASCII, CJK, kana, bopomofo, Hangul or full-width forms only."},
};

Told programExpected(int64_t code) {
  for (const auto& p : kProgramTexts)
    if (p.code == code) {
      const std::string printed = p.printedHex ? hex(static_cast<uint32_t>(code)) : std::to_string(code);
      return {std::string(p.text) + " (" + printed + ")", code};
    }
  return otherError(static_cast<uint32_t>(code));
}

// The card's words that stand for a program code; 90 00 is success.
Told statusWordExpected(int32_t sw) {
  switch (sw) {
    case 0x9000: return programExpected(0);
    case 0x6608: return programExpected(5031);
    case 0x6610: return programExpected(5033);
    case 0x6620: return programExpected(5032);
    case 0x69F0: return programExpected(5036);
    default: return otherError(static_cast<uint32_t>(sw));
  }
}

void expectTold(CardOutcome outcome, const Told& expected) {
  const PageStatus page = status::pageStatus(outcome);
  EXPECT_EQ(page.code, expected.code);
  EXPECT_TRUE(page.hasMessage);
  EXPECT_EQ(std::string(page.message.view()), expected.message);
}

// Every code of the service's two ranges, so that a row too many shows as well as one missing.
TEST(StatusConversion, EveryPcscCodeAsDocumentedOrAsThePageIsTold) {
  for (uint32_t code = 0x80100001; code <= 0x8010006F; code = code == 0x8010003F ? 0x80100065 : code + 1) {
    SCOPED_TRACE(hex(code));
    expectTold(CardOutcome::pcsc(code), pcscExpected(code));
  }
}

TEST(StatusConversion, EveryProgramCodeAndStatusWordAsThePageIsTold) {
  for (int64_t code = 0; code <= 7000; ++code) {
    SCOPED_TRACE(code);
    expectTold(CardOutcome::program(code), programExpected(code));
  }
  for (int32_t sw = 0x6000; sw <= 0x6FFF; ++sw) {
    SCOPED_TRACE(hex(static_cast<uint32_t>(sw)));
    expectTold(CardOutcome::statusWord(sw), statusWordExpected(sw));
  }
  expectTold(CardOutcome::statusWord(0x9000), statusWordExpected(0x9000));
}

TEST(StatusConversion, TheMappingIsPureAndNegativeCodesAreTheir32BitValue) {
  cardContext.strError.set("before");
  // The page sees PC/SC codes as negative int32; that value is the same code.
  const PageStatus page = status::pageStatus(CardOutcome::pcsc(-2146435062));
  EXPECT_EQ(page.code, -2146435062);
  EXPECT_STREQ(page.message.c_str(), "The user-specified time-out value has expired. (8010000a)");
  EXPECT_STREQ(cardContext.strError.c_str(), "before");
}

TEST(StatusConversion, TheSourceDecidesTheRowNotTheNumber) {
  // The card gone from the service reads as 5013 with the service's message;
  // the program's own 5013 has the connect's message. Neither passes for the other.
  const PageStatus service = status::pageStatus(CardOutcome::pcsc(0x8010000C));
  EXPECT_EQ(service.code, 5013);
  EXPECT_STREQ(service.message.c_str(),
               "The operation requires a smart card, but no smart card is currently in the device. (8010000c)");
  EXPECT_STREQ(status::pageStatus(CardOutcome::program(kStatusNoCard)).message.c_str(),
               "Fisc card is not inserted. (5013)");
  // A PC/SC number given as the program's has no row.
  EXPECT_STREQ(status::pageStatus(CardOutcome::program(0x8010000C)).message.c_str(), "Other Error! (8010000c)");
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
    const PageStatus page = status::pageStatus(c.outcome);
    EXPECT_EQ(page.code, c.code);
    EXPECT_FALSE(page.hasMessage);
  }
}

// What counts as success depends on the source: 0 for PC/SC, 0x9000 for a status word. is()
// ignores whether an outcome is silent but not where it came from, so 0x6620 from the card and
// 0x6620 from the program differ.
TEST(Outcome, SuccessWhateverItsSourceAndNoWayBackToANumber) {
  EXPECT_TRUE(CardOutcome::pcsc(0).ok());
  EXPECT_TRUE(CardOutcome::statusWord(0x9000).ok());
  EXPECT_FALSE(CardOutcome::statusWord(0x6602).ok());  // only the exchange counts it as success
  EXPECT_TRUE(CardOutcome::statusWord(0x6620).is(CardOutcome::statusWord(0x6620).silent()));
  EXPECT_FALSE(CardOutcome::statusWord(0x6620).is(CardOutcome::program(0x6620)));
  // An outcome is no number, and a page status no outcome: neither a missed
  // nor a second conversion compiles.
  static_assert(!std::is_convertible_v<CardOutcome, int64_t>);
  // is_constructible also rules out an explicit conversion, so a bare number cannot become an
  // outcome without a factory that names its source.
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
