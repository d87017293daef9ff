// Operations this build does not carry yet: each reports a clear failure
// instead of touching the card. An operation moves out of this file when it lands.
#include <PCSC/winscard.h>

#include "card_operations.h"
#include "card_status.h"

namespace {
// The shared answer of the functions below. The failure travels in *status while the return value
// is true, so a caller must read *status to learn of it. status must not be null, as each call
// writes through it.
bool notAvailable(int64_t* status) {
  // "This smart card does not support the requested feature. (8010001f)"
  *status = card_pcsc_stringify_error(static_cast<int64_t>(SCARD_E_UNSUPPORTED_FEATURE));
  return true;
}
}  // namespace

// The extra status parameter makes this a separate overload from the card_VerifyPIN that returns a
// CardOutcome; a call passing only the PIN does not land here.
bool card_VerifyPIN(const char*, int64_t* status) { return notAvailable(status); }
bool card_ChangePIN(const char*, const char*, int64_t* status) { return notAvailable(status); }
bool card_DoInquiryTAC(const char*, int64_t* status) { return notAvailable(status); }
bool card_DoInquiryTAC2(const char*, int64_t* status) { return notAvailable(status); }
bool card_DoCheckTAC(const char*, int64_t* status) { return notAvailable(status); }
// The text parameter is unnamed because it is not read: null, empty and overlong texts get the
// same answer.
bool card_DoTransferTAC(const char*, int64_t* status) { return notAvailable(status); }
bool card_DoNBTransferTAC(const char*, int64_t* status) { return notAvailable(status); }
bool card_DoPayTaxTAC(const char*, int64_t* status) { return notAvailable(status); }
bool card_DoPayFeeTAC(const char*, int64_t* status) { return notAvailable(status); }
bool card_DoPayMoneyTAC(const char*, int64_t* status) { return notAvailable(status); }
bool card_GenTransferAccData(const char*, int64_t* status) { return notAvailable(status); }
bool card_ReadTACLog(int64_t* status) { return notAvailable(status); }
// The overload with three texts and no status reports a silent success; this one reports the
// failure.
bool card_GetAtmCode(const char*, const char*, const char*, int64_t* status) { return notAvailable(status); }
bool card_DoActiveTAC(int64_t* status) { return notAvailable(status); }
bool card_SetCardActive(int64_t* status) { return notAvailable(status); }
bool card_SetPinActive(int64_t* status) { return notAvailable(status); }
bool card_SetCardData(int64_t* status) { return notAvailable(status); }
bool card_DoATMCardSetTAC(const char*, int64_t* status) { return notAvailable(status); }
bool card_DoApplyTAC(const char*, const char*, const char*, const char*, int64_t* status) { return notAvailable(status); }
// Unlike card_DoInput without parameters, this opens no keypad window and writes neither Value nor
// ValueTAC.
bool card_DoInput(int64_t* status) { return notAvailable(status); }
