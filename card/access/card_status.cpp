#include "card_status.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iterator>

#include "browser_memory.h"
#include "card_context.h"

namespace {

enum class Format { Hex, Dec };  // "%s (%lx)" or "%s (%d)"

struct StatusRow {
  uint32_t code;
  const char* message;
  Format format;
  int64_t printed;   // value printed; kSame = the code itself
  int64_t returned;  // code returned; kSame = the code itself
};

constexpr int64_t kSame = -1;

// PC/SC codes.
constexpr StatusRow kPcscRows[] = {
    {0x80100001, "An internal consistency check failed.", Format::Hex, kSame, kSame},
    {0x80100002, "The action was canceled by an SCardCancel request.", Format::Hex, kSame, kSame},
    {0x80100003, "The supplied handle was invalid.", Format::Hex, kSame, kSame},
    {0x80100004, "One or more of the supplied parameters could not be properly interpreted.", Format::Hex, kSame, kSame},
    {0x80100005, "Registry startup information is missing or invalid.", Format::Hex, kSame, kSame},
    {0x80100006, "Not enough memory available to complete this command.", Format::Hex, kSame, kSame},
    {0x80100007, "An internal consistency timer has expired.", Format::Hex, kSame, kSame},
    {0x80100008, "The data buffer for returned data is too small for the returned data.", Format::Hex, kSame, kSame},
    {0x80100009, "No this reader.", Format::Dec, 5012, 5012},
    {0x8010000A, "The user-specified time-out value has expired.", Format::Hex, kSame, kSame},
    {0x8010000B, " Card is already connect and locked.", Format::Dec, 5014, 5014},
    {0x8010000C, "The operation requires a smart card, but no smart card is currently in the device.", Format::Hex, kSame, 5013},
    {0x8010000D, "The specified smart card name is not recognized.", Format::Hex, kSame, kSame},
    {0x8010000E, "The system could not dispose of the media in the requested manner.", Format::Hex, kSame, kSame},
    {0x8010000F, "The requested protocols are incompatible with the protocol currently in use with the card.", Format::Hex, kSame, kSame},
    {0x80100010, "The reader or card is not ready to accept commands.", Format::Hex, kSame, kSame},
    {0x80100011, "One or more of the supplied parameter values could not be properly interpreted.", Format::Hex, kSame, kSame},
    {0x80100012, "The action was canceled by the system, presumably to log off or shut down.", Format::Hex, kSame, kSame},
    {0x80100013, "An internal communications error has been detected.", Format::Hex, kSame, kSame},
    {0x80100014, "An internal error has been detected, but the source is unknown.", Format::Hex, kSame, kSame},
    {0x80100015, "An ATR string obtained from the registry is not a valid ATR string.", Format::Hex, kSame, kSame},
    {0x80100016, "An attempt was made to end a nonexistent transaction.", Format::Hex, kSame, kSame},
    {0x80100017, "The specified reader is not currently available for use.", Format::Hex, kSame, kSame},
    {0x80100019, "The PCI receive buffer was too small.", Format::Hex, kSame, kSame},
    {0x8010001A, "The reader driver does not meet minimal requirements for support.", Format::Hex, kSame, kSame},
    {0x8010001B, "The reader driver did not produce a unique reader name.", Format::Hex, kSame, kSame},
    {0x8010001C, "The smart card does not meet minimal requirements for support.", Format::Hex, kSame, kSame},
    {0x8010001D, "no pc/sc reader driver installed.", Format::Dec, 5001, 5001},
    {0x8010001E, "The smart card resource manager has shut down.", Format::Hex, kSame, kSame},
    {0x8010001F, "This smart card does not support the requested feature.", Format::Hex, kSame, kSame},
    {0x80100065, "The smart card is not responding to a reset.", Format::Hex, kSame, kSame},
    {0x80100066, "Power has been removed from the smart card, so that further communication is not possible.", Format::Hex, kSame, kSame},
    {0x80100068, "The smart card has been reset, so any shared state information is invalid.", Format::Hex, 5035, 5035},
    {0x80100069, "Card is Changed or Remove.", Format::Dec, 5035, 5035},
};

// Program codes and card status words.
constexpr StatusRow kProgramRows[] = {
    {0, "Command successful.", Format::Hex, kSame, kSame},
    {5004, "Safari/Firefox Url No Support!", Format::Dec, kSame, kSame},
    {5021, "Card is not connect", Format::Hex, kSame, kSame},
    {5031, "PIN Error.", Format::Dec, kSame, kSame},
    {5032, "FISC Card Locked (over error try 3 times).", Format::Dec, kSame, kSame},
    {5033, "PIN is not verifyed.", Format::Dec, kSame, kSame},
    {5034, "Web Server is not Bank's (check 'ATM').", Format::Dec, kSame, kSame},
    {5035, "Card is Changed or Remove.", Format::Dec, kSame, kSame},
    {5036, "User Cancel to do Txn Tac.", Format::Dec, kSame, kSame},
    {5037, "User confirm time out (2nd gen reader input pin).", Format::Dec, kSame, kSame},
    {5038, "No this AccountNo.", Format::Dec, kSame, kSame},
    {5041, "ReaderName is not valid.", Format::Dec, kSame, kSame},
    {5042, "ReaderType is not valid.", Format::Dec, kSame, kSame},
    {5043, " SessionKey is not valid.", Format::Dec, kSame, kSame},
    {5044, " FdId is not valid.", Format::Dec, kSame, kSame},
    {5045, " FdChkCode is not valid.", Format::Dec, kSame, kSame},
    {5046, " AccountNo is not valid.", Format::Dec, kSame, kSame},
    {5047, " PCode is not valid.", Format::Dec, kSame, kSame},
    {5049, " InBankNo is not valid.", Format::Dec, kSame, kSame},
    {5050, " InAccountNo is not valid.", Format::Dec, kSame, kSame},
    {5051, " Amount is not valid.", Format::Dec, kSame, kSame},
    {5052, " ServerDateTime is not valid.", Format::Dec, kSame, kSame},
    {5053, " FeeType  is not valid.", Format::Dec, kSame, kSame},
    {5054, " FeeName is not valid.", Format::Dec, kSame, kSame},
    {5057, " MerchantId is not valid.", Format::Dec, kSame, kSame},
    {5058, " C4 Key Auth Error", Format::Dec, kSame, kSame},
    {0x6608, "PIN Error.", Format::Dec, 5031, 5031},
    {0x6610, "PIN is not verifyed.", Format::Dec, 5033, 5033},
    {0x6620, "FISC Card Locked (over error try 3 times).", Format::Dec, 5032, 5032},
    {0x69F0, "User Cancel to do Txn Tac.", Format::Dec, 5036, 5036},
    {0x9000, "Command successful.", Format::Hex, 0, 0},
};

const StatusRow* findRow(uint32_t code) {
  for (const auto& row : kPcscRows)
    if (row.code == code) return &row;
  for (const auto& row : kProgramRows)
    if (row.code == code) return &row;
  return nullptr;
}

void writeMessage(const char* message, Format format, uint64_t value) {
  char text[256];  // the message field holds 255 characters; longer ones are cut
  if (format == Format::Hex)
    std::snprintf(text, sizeof text, "%s (%" PRIx64 ")", message, value);
  else
    std::snprintf(text, sizeof text, "%s (%" PRId64 ")", message, static_cast<int64_t>(value));
  cardContext.strError.set_cut(text);
}

}  // namespace

int64_t card_pcsc_stringify_error(int64_t rawCode) {
  const uint32_t code = static_cast<uint32_t>(rawCode);
  const int64_t sameCode = static_cast<int32_t>(code);  // sign-extended from 32 bits
  const StatusRow* row = findRow(code);
  if (!row) {
    writeMessage("Other Error!", Format::Hex, code);
    return sameCode;
  }
  const uint64_t printed = row->printed == kSame ? code : static_cast<uint64_t>(row->printed);
  writeMessage(row->message, row->format, printed);
  return row->returned == kSame ? sameCode : row->returned;
}

namespace {
// Position of SW1 in RecvBuffer, or -1 when RecvLength cannot hold a status word.
int sw1Position() {
  const int32_t length = cardContext.RecvLength;
  if (length < 2 || length > static_cast<int32_t>(sizeof cardContext.RecvBuffer)) return -1;
  return length - 2;
}
}  // namespace

bool card_RetSW12() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const int at = sw1Position();
  if (at < 0) {
    cardContext.shSW12.clear();
    return true;
  }
  const uint8_t sw1 = cardContext.RecvBuffer[at];
  const uint8_t sw2 = cardContext.RecvBuffer[at + 1];
  const char text[4] = {kHex[sw1 >> 4], kHex[sw1 & 15], kHex[sw2 >> 4], kHex[sw2 & 15]};
  cardContext.shSW12.set(std::string_view(text, 4));
  return true;
}

int32_t card_get_SW12Code() {
  const int at = sw1Position();
  if (at < 0) return 0;
  return cardContext.RecvBuffer[at] * 256 + cardContext.RecvBuffer[at + 1];
}

bool card_get_shSW12(char* destination, uint32_t capacity) {
  if (!destination || capacity == 0) return false;
  const auto text = cardContext.shSW12.view();
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
  return true;
}

char* card_get_ErrorInfo() { return card_NewText(cardContext.strError.c_str()); }
