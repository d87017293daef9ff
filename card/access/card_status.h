// The status table: what the page sees of a card outcome, its code and the
// message ErrorInfo shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "card_outcome.h"
#include "fixed_text.h"

// The program codes, each a row of the status table (card_status.cpp).
enum : int64_t {
  kStatusSuccess = 0,
  kStatusNoDriver = 5001,          // no PC/SC service (normalised)
  kStatusUrlRefused = 5004,        // the page's origin is not the bank's
  kStatusNoContext = 5011,
  kStatusNoSuchReader = 5012,      // normalised
  kStatusNoCard = 5013,            // "Fisc card is not inserted."
  kStatusReaderHeld = 5014,        // normalised: another program holds the card
  kStatusNotConnected = 5021,
  kStatusPinError = 5031,
  kStatusCardLocked = 5032,
  kStatusPinNotVerified = 5033,
  kStatusNotBanksServer = 5034,
  kStatusCardChanged = 5035,
  kStatusUserCancel = 5036,
  kStatusUserTimeout = 5037,
  kStatusNoSuchAccount = 5038,
  kStatusBadReaderName = 5041,
  kStatusBadReaderType = 5042,
  kStatusBadSessionKey = 5043,
  kStatusBadFdId = 5044,
  kStatusBadFdChkCode = 5045,
  kStatusBadAccountNo = 5046,
  kStatusBadPCode = 5047,
  kStatusBadInBankNo = 5049,
  kStatusBadInAccountNo = 5050,
  kStatusBadAmount = 5051,
  kStatusBadServerDateTime = 5052,
  kStatusBadFeeType = 5053,
  kStatusBadFeeName = 5054,
  kStatusBadMerchantId = 5057,
  kStatusKeyAuthError = 5058,
  kStatusBadTransactionType = 5071,
  kStatusBadApplyKind = 5072,
  kStatusBadApplyValues = 5073,    // DoApplyTAC's values would not all be shown
  kStatusPinTooLong = 6002,
};

// What the page gets of an outcome: its code, and the message for ErrorInfo
// unless the outcome is silent.
struct PageStatus {
  int32_t code;
  bool hasMessage;
  FixedText<256> message;  // "<text> (<code>)", cut at 255 characters
};

namespace status {
// The one mapping from outcome to page code and message. Pure: it writes
// nothing; the method runner records the message where the outcome leaves
// for the page.
PageStatus pageStatus(CardOutcome outcome);
}  // namespace status

// One row of the status table, as the page's reference shows it.
struct CardStatusRow {
  enum class Format { Hex, Dec };  // the code in the message: "%s (%lx)" or "%s (%d)"
  uint32_t code;
  // The code's name for the page (KelWebAtm.Status): a program code's without
  // its kStatus, a PC/SC code's the service's own.
  const char* name;
  const char* message;
  Format format;
  int64_t printed;   // value printed; kStatusSame = the code itself
  int64_t returned;  // code returned; kStatusSame = the code itself
  const char* advice = nullptr;  // what a page should do; nullptr: the PC/SC codes' common advice
  // The name of the program code returned, when no row of its own has it
  // (the codes a PC/SC code is normalised to).
  const char* returnedName = nullptr;
};
inline constexpr int64_t kStatusSame = -1;
// What a page should do about a PC/SC code that has no advice of its own.
extern const char* const kPcscAdvice;

struct CardStatusTable {
  const CardStatusRow* pcsc;
  std::size_t pcscCount;
  const CardStatusRow* program;  // program codes and card status words
  std::size_t programCount;
};
namespace status {
CardStatusTable table();
}  // namespace status
