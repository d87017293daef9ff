// The TAC transactions: inquiries, transfers, payments and the transfer
// account data. Each takes the method's PIN text, writes a CardStatus into
// *status and leaves its message in strError; the boolean result carries no
// meaning. On 0, IccSeqNo, TAC, EncOutAccountNo, EncTAC and SessionTAC are
// fresh; on any other status they keep the values of the last success.
#pragma once

#include <cstdint>

// Inquiries: PCode, FdChkCode, AccountNo (DoCheckTAC: PCode, AccountNo, FdChkCode).
bool card_DoInquiryTAC(const char* pin, int64_t* status);
bool card_DoInquiryTAC2(const char* pin, int64_t* status);
bool card_DoCheckTAC(const char* pin, int64_t* status);

// Transfers.
bool card_DoTransferTAC(const char* pin, int64_t* status);
bool card_DoNBTransferTAC(const char* pin, int64_t* status);
bool card_GenTransferAccData(const char* pin, int64_t* status);

// Payments: tax, fee, purchase.
bool card_DoPayTaxTAC(const char* pin, int64_t* status);
bool card_DoPayFeeTAC(const char* pin, int64_t* status);
bool card_DoPayMoneyTAC(const char* pin, int64_t* status);

// The service application made with the card: PCode, Amount, AccountNo,
// FdChkCode, ServerDateTime, TransactionType, ApplyKind.
bool card_DoATMCardSetTAC(const char* pin, int64_t* status);
