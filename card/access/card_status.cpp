/*
 * Turns a CardOutcome into what the page gets: a signed 32-bit code and, unless the outcome is
 * silent, a message such as "PIN Error. (5031)". Two constant row lists drive this: findRow picks
 * the list by the outcome's source and the row by its code, pageStatus applies the row's printed
 * and returned columns, and writeMessage builds the text. A code without a row still gets a
 * message, in a common wording. status::table lends out the same rows, so an edit to a row changes
 * both the page's answer and what is listed.
 */
#include "card_status.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string_view>
#include <iterator>

#include <PCSC/winscard.h>

namespace {

using Format = CardStatusRow::Format;
using StatusRow = CardStatusRow;
// A printed or returned column with this value follows the row's own code. As it is -1, no row can
// ask for a literal -1 to be printed or returned.
constexpr int64_t kSame = kStatusSame;

// Keeps the low 32 bits, so that a row compares equal to CardOutcome::raw() however wide or signed
// the platform's LONG is. SCARD_E_TIMEOUT as the negative -2146435062 and as the positive
// 2148532234 both become 0x8010000A.
constexpr uint32_t code(int64_t value) { return static_cast<uint32_t>(value); }

// A row's code and its name, from the one identifier: kStatusPinError is
// "PinError", SCARD_E_TIMEOUT "SCARD_E_TIMEOUT".
constexpr const char* nameOf(const char* identifier) {
  // The 7 is the length of "kStatus"; change both together. A status word's prefix is not taken
  // off, so kSwPinError keeps its whole name and stays distinct from the "PinError" of
  // kStatusPinError. The result points into the literal itself, so it needs no storage and stays
  // valid for the whole run.
  return std::string_view(identifier).starts_with("kStatus") ? identifier + 7 : identifier;
}
// Fills a row's first two fields, code and name, so the order must match CardStatusRow. The #
// takes the identifier as it is written, while code() gets its value: SCARD_E_TIMEOUT, itself a
// macro, gives both its number and the text "SCARD_E_TIMEOUT". Wrapped in a further macro, the
// identifier would be expanded first and its name lost.
#define NAMED(identifier) code(identifier), nameOf(#identifier)
// Gives only the name, for the returnedName column of rows that return a program code with no row
// of its own. The identifier's value is thrown away, but naming it makes a misspelt constant fail
// to compile instead of ending up as text on the page.
#define NAME(identifier) (static_cast<void>(identifier), nameOf(#identifier))

// The platform header numbers these two otherwise (its 0x80100065 is another
// condition), so they are named here by this table's meaning.
constexpr int64_t kPcscNotRespondingToReset = 0x80100065;
constexpr int64_t kPcscPowerRemoved = 0x80100066;

// PC/SC codes.
constexpr StatusRow kPcscRows[] = {
    {NAMED(SCARD_F_INTERNAL_ERROR), "An internal consistency check failed.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_CANCELLED), "The action was canceled by an SCardCancel request.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_INVALID_HANDLE), "The supplied handle was invalid.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_INVALID_PARAMETER), "One or more of the supplied parameters could not be properly interpreted.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_INVALID_TARGET), "Registry startup information is missing or invalid.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_NO_MEMORY), "Not enough memory available to complete this command.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_F_WAITED_TOO_LONG), "An internal consistency timer has expired.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_INSUFFICIENT_BUFFER), "The data buffer for returned data is too small for the returned data.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_UNKNOWN_READER), "No this reader.", Format::Dec, kStatusNoSuchReader, kStatusNoSuchReader,
     "Call ListReadersName and set ReaderName to one of the readers listed.",
     NAME(kStatusNoSuchReader)},
    {NAMED(SCARD_E_TIMEOUT), "The user-specified time-out value has expired.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_SHARING_VIOLATION), " Card is already connect and locked.", Format::Dec, kStatusReaderHeld, kStatusReaderHeld,
     "Another program holds the card: ask the customer to close it, then try again. Also this page's own second "
     "ConnectCard while its connection is live: go on with that connection (or DisconnectCard first). A card "
     "pulled out or reset never gives it: ConnectCard lets go of that connection itself.",
     NAME(kStatusReaderHeld)},
    {NAMED(SCARD_E_NO_SMARTCARD), "The operation requires a smart card, but no smart card is currently in the device.", Format::Hex, kSame, kStatusNoCard,
     "Ask the customer to insert the card, then call ConnectCard again."},
    {NAMED(SCARD_E_UNKNOWN_CARD), "The specified smart card name is not recognized.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_CANT_DISPOSE), "The system could not dispose of the media in the requested manner.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_PROTO_MISMATCH), "The requested protocols are incompatible with the protocol currently in use with the card.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_NOT_READY), "The reader or card is not ready to accept commands.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_INVALID_VALUE), "One or more of the supplied parameter values could not be properly interpreted.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_SYSTEM_CANCELLED), "The action was canceled by the system, presumably to log off or shut down.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_F_COMM_ERROR), "An internal communications error has been detected.", Format::Hex, kSame, kSame,
     "The exchange failed or the card's answer was shorter than its layout: nothing was written. Try again; if "
     "it stays, the card is faulty: send the customer to the bank."},
    {NAMED(SCARD_F_UNKNOWN_ERROR), "An internal error has been detected, but the source is unknown.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_INVALID_ATR), "An ATR string obtained from the registry is not a valid ATR string.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_NOT_TRANSACTED), "An attempt was made to end a nonexistent transaction.", Format::Hex, kSame, kSame,
     "From ConnectCard just after the card went in: the card is still settling; call ConnectCard again after 250 ms."},
    {NAMED(SCARD_E_READER_UNAVAILABLE), "The specified reader is not currently available for use.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_PCI_TOO_SMALL), "The PCI receive buffer was too small.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_READER_UNSUPPORTED), "The reader driver does not meet minimal requirements for support.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_DUPLICATE_READER), "The reader driver did not produce a unique reader name.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_CARD_UNSUPPORTED), "The smart card does not meet minimal requirements for support.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_NO_SERVICE), "no pc/sc reader driver installed.", Format::Dec, kStatusNoDriver, kStatusNoDriver,
     "The card service (pcscd) does not run on the customer's machine: ask the customer to start it; webatm doctor tells what is missing.",
     NAME(kStatusNoDriver)},
    {NAMED(SCARD_E_SERVICE_STOPPED), "The smart card resource manager has shut down.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_E_UNSUPPORTED_FEATURE), "This smart card does not support the requested feature.", Format::Hex, kSame, kSame},
    {code(kPcscNotRespondingToReset), "SCARD_W_UNRESPONSIVE_CARD", "The smart card is not responding to a reset.", Format::Hex, kSame, kSame},
    {code(kPcscPowerRemoved), "SCARD_W_UNPOWERED_CARD", "Power has been removed from the smart card, so that further communication is not possible.", Format::Hex, kSame, kSame},
    {NAMED(SCARD_W_RESET_CARD), "The smart card has been reset, so any shared state information is invalid.", Format::Hex, kStatusCardChanged, kStatusCardChanged,
     "The card was reset or changed: start again with ConnectCard and ReadBasicData."},
    {NAMED(SCARD_W_REMOVED_CARD), "Card is Changed or Remove.", Format::Dec, kStatusCardChanged, kStatusCardChanged,
     "The card was pulled out or changed: start again with ConnectCard and ReadBasicData."},
};

// Program codes and card status words.
constexpr StatusRow kProgramRows[] = {
    {NAMED(kStatusSuccess), "Command successful.", Format::Hex, kSame, kSame,
     "Read the results the operation left in the properties."},
    {NAMED(kStatusUrlRefused), "Safari/Firefox Url No Support!", Format::Dec, kSame, kSame,
     "The page, or the top-level page around its frame, is not on the bank's domain (https only), or not one of "
     "the exact origins where the settings name them (allow_origin): serve it from there, not in another site's "
     "frame."},
    {NAMED(kStatusNoCard), "Fisc card is not inserted.", Format::Dec, kSame, kSame,
     "Ask the customer to insert the card, then call ConnectCard again."},  // the connect's own message
    {NAMED(kStatusNotConnected), "Card is not connect", Format::Hex, kSame, kSame,
     "Call ConnectCard (after ConnectDriver), then try again."},
    {NAMED(kStatusPinError), "PIN Error.", Format::Dec, kSame, kSame,
     "Ask for the PIN again; the card locks itself after three wrong PINs."},
    {NAMED(kStatusCardLocked), "FISC Card Locked (over error try 3 times).", Format::Dec, kSame, kSame,
     "The card is locked: send the customer to the bank; do not ask for the PIN again."},
    {NAMED(kStatusPinNotVerified), "PIN is not verifyed.", Format::Dec, kSame, kSame,
     "Call VerifyPIN first."},
    {NAMED(kStatusNotBanksServer), "Web Server is not Bank's (check 'ATM').", Format::Dec, kSame, kSame,
     "The session key is not the bank's, or nono was no key index: the bank's server must send nono as exactly 48 "
     "digits, sixteen pool positions of three digits each naming at least 12 distinct positions; get nono and "
     "SessionKey anew from the bank's server, then set them again."},
    {NAMED(kStatusCardChanged), "Card is Changed or Remove.", Format::Dec, kSame, kSame,
     "The card was pulled out or changed: start again with ConnectCard and ReadBasicData."},
    {NAMED(kStatusUserCancel), "User Cancel to do Txn Tac.", Format::Dec, kSame, kSame,
     "The customer cancelled: nothing was signed; offer to start again."},
    {NAMED(kStatusUserTimeout), "User confirm time out (2nd gen reader input pin).", Format::Dec, kSame, kSame,
     "The customer did not confirm in time: nothing was signed; offer to start again."},
    {NAMED(kStatusNoSuchAccount), "No this AccountNo.", Format::Dec, kSame, kSame,
     "AccountNo must be one of the card's accounts (AccountNo0 to AccountNo7 after ReadBasicData)."},
    {NAMED(kStatusBadReaderName), "ReaderName is not valid.", Format::Dec, kSame, kSame,
     "Set ReaderName to one of Reader0 to Reader9 after ListReadersName."},
    {NAMED(kStatusBadReaderType), "ReaderType is not valid.", Format::Dec, kSame, kSame,
     "Call SetReaderType with 1 (ordinary reader), 2 or 3 (readers with their own PIN pad); where the deployment "
     "names its PIN-pad readers (pinpad_readers), 2 and 3 only on those."},
    {NAMED(kStatusBadSessionKey), " SessionKey is not valid.", Format::Dec, kSame, kSame,
     "Set nono and SessionKey from the bank's server before the transaction."},
    {NAMED(kStatusBadFdId), " FdId is not valid.", Format::Dec, kSame, kSame,
     "Set FdId to exactly 8 characters."},
    {NAMED(kStatusBadFdChkCode), " FdChkCode is not valid.", Format::Dec, kSame, kSame,
     "Set FdChkCode to exactly 8 characters."},
    {NAMED(kStatusBadAccountNo), " AccountNo is not valid.", Format::Dec, kSame, kSame,
     "Set AccountNo to exactly 16 characters, one of the card's accounts."},
    {NAMED(kStatusBadPCode), " PCode is not valid.", Format::Dec, kSame, kSame,
     "Set PCode to exactly 4 characters."},
    {NAMED(kStatusBadInBankNo), " InBankNo is not valid.", Format::Dec, kSame, kSame,
     "Set InBankNo to exactly 8 characters."},
    {NAMED(kStatusBadInAccountNo), " InAccountNo is not valid.", Format::Dec, kSame, kSame,
     "Set InAccountNo to exactly 16 characters."},
    {NAMED(kStatusBadAmount), " Amount is not valid.", Format::Dec, kSame, kSame,
     "Set Amount to the amount in whole units: 1 to 12 digits 0-9 and nothing else (no sign, blank, point or comma)."},
    {NAMED(kStatusBadServerDateTime), " ServerDateTime is not valid.", Format::Dec, kSame, kSame,
     "Set ServerDateTime to exactly 14 digits: yyyymmddhhmmss."},
    {NAMED(kStatusBadFeeType), " FeeType  is not valid.", Format::Dec, kSame, kSame,
     "Set FeeType to exactly 5 characters."},
    {NAMED(kStatusBadFeeName), " FeeName is not valid.", Format::Dec, kSame, kSame,
     "Set FeeName to the text the customer sees; it must not be empty."},
    {NAMED(kStatusBadMerchantId), " MerchantId is not valid.", Format::Dec, kSame, kSame,
     "Set MerchantId to exactly 30 characters."},
    {NAMED(kStatusKeyAuthError), " C4 Key Auth Error", Format::Dec, kSame, kSame,
     "The card refused Key: call DoActiveTAC for a new RandomNo and set the server's new answer as Key."},
    {NAMED(kStatusBadApplyValues), "DoApplyTAC values: 1 to 3 values split at each '&', each not empty, of at most 24 columns and of printable "
     "ASCII, CJK, kana, bopomofo, Hangul or full-width forms only.",
     Format::Dec, kSame, kSame,
     "DoApplyTAC shows, and seals, at most three values, its values text split at every single '&'; each value is "
     "1 to 24 columns (an ASCII character takes one, any other two) of printable ASCII, CJK ideographs, kana, "
     "bopomofo, Hangul syllables or the full-width forms U+FF01 to U+FF5E. Anything else (an empty value, a run of "
     "'&', right-to-left letters, combining, format or filler characters, half-width forms, other scripts' digits) "
     "is refused before the window opens: send the values in those characters only."},
    // Codes without a message of their own: they read "Other Error!" with the code in hex.
    {NAMED(kStatusNoContext), "Other Error!", Format::Hex, kSame, kSame, "Call ConnectDriver first."},
    {NAMED(kStatusBadTransactionType), "Other Error!", Format::Hex, kSame, kSame,
     "Set TransactionType to exactly 2 characters."},
    {NAMED(kStatusBadApplyKind), "Other Error!", Format::Hex, kSame, kSame, "Set ApplyKind to exactly 3 characters."},
    {NAMED(kStatusPinTooLong), "Other Error!", Format::Hex, kSame, kSame,
     "A PIN of at most 16 digits, and every argument the method takes."},
    {NAMED(kSwPinError), "PIN Error.", Format::Dec, kStatusPinError, kStatusPinError},
    {NAMED(kSwPinNotVerified), "PIN is not verifyed.", Format::Dec, kStatusPinNotVerified, kStatusPinNotVerified},
    {NAMED(kSwCardLocked), "FISC Card Locked (over error try 3 times).", Format::Dec, kStatusCardLocked, kStatusCardLocked},
    {NAMED(kSwUserCancel), "User Cancel to do Txn Tac.", Format::Dec, kStatusUserCancel, kStatusUserCancel},
    {NAMED(kSwSuccess), "Command successful.", Format::Hex, kStatusSuccess, kStatusSuccess},
};

}  // namespace

// The extern declaration in the header gives this const pointer external linkage; without it, the
// definition would be private to this file and other users would fail to link. It stands in for
// PC/SC rows whose advice is null. The status word rows at the end of the program list also have
// none, but each of them returns a program code whose own row carries advice.
const char* const kPcscAdvice =
    "The card service or the reader reported a problem: try again; if it stays, ask the customer to check the "
    "reader and the card (webatm doctor on that machine says what is wrong).";

// Lends pointers to the constant arrays, without copying: they stay valid for the whole run and
// the caller frees nothing. The counts come from the arrays, so a new row needs no change here.
// The four values follow the field order of CardStatusTable, PC/SC rows first.
CardStatusTable status::table() {
  return {kPcscRows, std::size(kPcscRows), kProgramRows, std::size(kProgramRows)};
}

namespace {

// These checks tie PcscCode to the platform header at compile time. If a number differed, findRow
// would miss the row meant for that code or find another one's, and tests such as outcome.is(...)
// would compare against the wrong value. Both sides are cut to 32 bits, as in code(), since LONG
// may be signed or wider. A new PcscCode needs its own line here; codes used only in a row, such
// as SCARD_E_NO_SERVICE, take the header's number directly and need none.
static_assert(static_cast<uint32_t>(PcscCode::InternalError) == static_cast<uint32_t>(SCARD_F_INTERNAL_ERROR));
static_assert(static_cast<uint32_t>(PcscCode::InvalidParameter) == static_cast<uint32_t>(SCARD_E_INVALID_PARAMETER));
static_assert(static_cast<uint32_t>(PcscCode::NoMemory) == static_cast<uint32_t>(SCARD_E_NO_MEMORY));
static_assert(static_cast<uint32_t>(PcscCode::InsufficientBuffer) ==
              static_cast<uint32_t>(SCARD_E_INSUFFICIENT_BUFFER));
// CommError is also the outcome a CardResponse starts with, which is why this code's row speaks of
// both a failed exchange and an answer that was too short.
static_assert(static_cast<uint32_t>(PcscCode::CommError) == static_cast<uint32_t>(SCARD_F_COMM_ERROR));
static_assert(static_cast<uint32_t>(PcscCode::InvalidHandle) == static_cast<uint32_t>(SCARD_E_INVALID_HANDLE));
static_assert(static_cast<uint32_t>(PcscCode::SharingViolation) == static_cast<uint32_t>(SCARD_E_SHARING_VIOLATION));
// This code's row treats message and code differently: the message prints the service's 8010000c
// in hex, while the page gets 5013, the same code as kStatusNoCard.
static_assert(static_cast<uint32_t>(PcscCode::NoSmartcard) == static_cast<uint32_t>(SCARD_E_NO_SMARTCARD));
static_assert(static_cast<uint32_t>(PcscCode::ReaderUnavailable) == static_cast<uint32_t>(SCARD_E_READER_UNAVAILABLE));
static_assert(static_cast<uint32_t>(PcscCode::ResetCard) == static_cast<uint32_t>(SCARD_W_RESET_CARD));
// A removed card met while making the exclusive connection does not reach this code's row:
// outcomeOf has already made it kStatusNoCard. From the other calls it arrives as this code and is
// returned as 5035.
static_assert(static_cast<uint32_t>(PcscCode::RemovedCard) == static_cast<uint32_t>(SCARD_W_REMOVED_CARD));
static_assert(static_cast<uint32_t>(PcscCode::Cancelled) == static_cast<uint32_t>(SCARD_E_CANCELLED));
static_assert(static_cast<uint32_t>(PcscCode::UnknownReader) == static_cast<uint32_t>(SCARD_E_UNKNOWN_READER));
static_assert(static_cast<uint32_t>(PcscCode::Timeout) == static_cast<uint32_t>(SCARD_E_TIMEOUT));
// No row in kPcscRows has this code, so an outcome carrying it, unless silent, reads "Other Error!
// (8010002e)" and keeps its own number.
static_assert(static_cast<uint32_t>(PcscCode::NoReadersAvailable) ==
              static_cast<uint32_t>(SCARD_E_NO_READERS_AVAILABLE));

// PC/SC codes are found among the PC/SC rows; program codes and status words
// among the others.
const StatusRow* findRow(CardOutcome outcome) {
  // Within this function the local name hides the function code(), so the rows are compared with
  // the outcome's raw 32 bits.
  const uint32_t code = outcome.raw();
  // The source is asked before the number, so that a number from the service is not taken for a
  // program code: a PC/SC outcome of 5013 does not read as "Fisc card is not inserted."
  if (outcome.source() == CardSource::Pcsc) {
    // The first match wins, so a second row with the same code would never be reached. The address
    // returned points into the constant array and stays valid.
    for (const auto& row : kPcscRows)
      if (row.code == code) return &row;
    // Ends the search here rather than going on to the program rows; pageStatus supplies the
    // wording for a null result.
    return nullptr;
  }
  // One list can serve both kinds because their ranges lie apart: the program codes run from 0 to
  // 6002, while ISO 7816 status words start at 0x6000, which is 24576. A new program code has to
  // stay below that.
  for (const auto& row : kProgramRows)
    if (row.code == code) return &row;
  return nullptr;
}

// Builds "<message> (<value>)". The callers widen an unsigned 32-bit code to 64 bits, so no sign
// is carried into the upper half: 0x80100013 prints as "80100013", not with eight f digits in
// front. The same widening would show such a code as 2148532243 in decimal, so the PC/SC rows with
// Format::Dec all name a small program code to print instead.
void writeMessage(FixedText<256>& out, const char* message, Format format, uint64_t value) {
  char text[256];  // the message field holds 255 characters; longer ones are cut
  // The PRI macros match the 64-bit value where long may have only 32 bits. The message is passed
  // as an argument, not as the format, so a percent sign in a row's text is printed as it stands.
  if (format == Format::Hex)
    std::snprintf(text, sizeof text, "%s (%" PRIx64 ")", message, value);
  else
    std::snprintf(text, sizeof text, "%s (%" PRId64 ")", message, static_cast<int64_t>(value));
  // text ends within its 256 bytes, and FixedText<256> has room for 255 characters, so set_cut
  // drops nothing more here.
  out.set_cut(text);
}

}  // namespace

// Settles the page's code and its message separately. SCARD_E_SHARING_VIOLATION (0x8010000B) finds
// a row that prints and returns 5014 in decimal: the message ends in "(5014)" and the page's code
// is 5014. SCARD_E_TIMEOUT has kSame in both columns: its message ends in "(8010000a)" and the
// code goes out unchanged.
PageStatus status::pageStatus(CardOutcome outcome) {
  const uint32_t code = outcome.raw();
  // The same 32 bits read as signed, because the page's code is an int32_t: 0x80100013 becomes
  // -2146435053, though its message shows 80100013.
  const int32_t sameCode = static_cast<int32_t>(code);
  // Starts with the outcome's own code and an empty message; the steps below replace either one
  // only where a row or the common wording calls for it.
  PageStatus page{sameCode, !outcome.isSilent(), {}};
  // A silent outcome leaves before the table is asked, so its code goes out as it is, without a
  // row's returned column being applied.
  if (outcome.isSilent()) return page;
  const StatusRow* row = findRow(outcome);
  if (!row) {
    // The code goes into the text in hex, the one trace of an outcome without a row, and page.code
    // keeps the same number.
    writeMessage(page.message, "Other Error!", Format::Hex, code);
    return page;
  }
  // The printed column may differ from the code while the format stays the row's own.
  // SCARD_W_RESET_CARD prints 5035 in hex, so its message ends in "(13ab)".
  const uint64_t printed = row->printed == kSame ? code : static_cast<uint64_t>(row->printed);
  writeMessage(page.message, row->message, row->format, printed);
  // This is where a service code or a status word becomes a program code, so that pages see one
  // number for one condition: kSwPinError leaves as 5031, just as kStatusPinError does.
  if (row->returned != kSame) page.code = static_cast<int32_t>(row->returned);
  return page;
}
