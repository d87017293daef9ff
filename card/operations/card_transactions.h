// The TAC transactions: inquiries, transfers, payments and the transfer
// account data. Each takes the method's PIN text and returns its outcome. On
// success, IccSeqNo, TAC, EncOutAccountNo, EncTAC and SessionTAC are fresh;
// on any other outcome they keep the values of the last success.
#pragma once

#include "card_outcome.h"

// Inquiries: PCode, FdChkCode, AccountNo (DoCheckTAC: PCode, AccountNo, FdChkCode).
CardOutcome card_DoInquiryTAC(const char* pin);
CardOutcome card_DoInquiryTAC2(const char* pin);
CardOutcome card_DoCheckTAC(const char* pin);

// Transfers.
CardOutcome card_DoTransferTAC(const char* pin);
CardOutcome card_DoNBTransferTAC(const char* pin);
CardOutcome card_GenTransferAccData(const char* pin);

// Payments: tax, fee, purchase.
CardOutcome card_DoPayTaxTAC(const char* pin);
CardOutcome card_DoPayFeeTAC(const char* pin);
CardOutcome card_DoPayMoneyTAC(const char* pin);

// The service application made with the card: PCode, Amount, AccountNo,
// FdChkCode, ServerDateTime, TransactionType, ApplyKind.
CardOutcome card_DoATMCardSetTAC(const char* pin);
