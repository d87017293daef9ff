#include "method_table.h"

#include <cstring>

#include "card_access.h"
#include "card_operations.h"
#include "card_status.h"
#include <PCSC/winscard.h>

namespace {
// Each operation as the tables call it; the boolean results mean nothing.
void ConnectDriver(char* const*, int64_t* s) { card_ConnectDriver(s); }
void DisconnectDriver(char* const*, int64_t* s) { card_DisconnectDriver(s); }
void ListReadersName(char* const*, int64_t* s) { card_ListReadersName(s); }
void CheckCardInsert(char* const*, int64_t* s) { card_CheckCardInsert(s); }
void ConnectCard(char* const*, int64_t* s) { card_ConnectCard(s); }
void DisconnectCard(char* const*, int64_t* s) { card_DisconnectCard(s); }
void CheckCardChange(char* const*, int64_t* s) { card_CheckCardChange(s); }
void ReadBasicData(char* const*, int64_t* s) { card_ReadBasicData(s); }
void ReadAuthInAcctNo(char* const*, int64_t* s) { card_ReadAuthInAcctNo(s); }
void SetReaderType(char* const* a, int64_t* s) { card_SetReaderType(a[0], s); }
void DoLoginTAC(char* const*, int64_t* s) { card_DoLoginTAC(s); }

// The operations this build does not carry yet: a clear failure, the card untouched.
// "This smart card does not support the requested feature. (8010001f)"
void notAvailable(char* const*, int64_t* s) {
  *s = card_pcsc_stringify_error(static_cast<int64_t>(SCARD_E_UNSUPPORTED_FEATURE));
}
}  // namespace

const MethodEntry kPageMethods[kMethodCount] = {
    {"GetComVersion", 0, nullptr},
    {"ConnectDriver", 0, ConnectDriver},
    {"DisconnectDriver", 0, DisconnectDriver},
    {"ListReadersName", 0, ListReadersName},
    {"CheckCardInsert", 0, CheckCardInsert},
    {"ConnectCard", 0, ConnectCard},
    {"DisconnectCard", 0, DisconnectCard},
    {"CheckCardChange", 0, CheckCardChange},
    {"ReadBasicData", 0, ReadBasicData},
    {"ReadAuthInAcctNo", 0, ReadAuthInAcctNo},
    {"SetReaderType", 1, SetReaderType},
    {"VerifyPIN", 1, notAvailable},
    {"ChangePIN", 2, notAvailable},
    {"DoLoginTAC", 0, DoLoginTAC},
    {"DoInquiryTAC", 1, notAvailable},
    {"DoTransferTAC", 1, notAvailable},
    {"DoNBTransferTAC", 1, notAvailable},
    {"DoPayTaxTAC", 1, notAvailable},
    {"DoPayFeeTAC", 1, notAvailable},
    {"DoPayMoneyTAC", 1, notAvailable},
    {"ReadTACLog", 0, notAvailable},
    {"GetAtmCode", 3, notAvailable},
    {"DoActiveTAC", 0, notAvailable},
    {"SetCardActive", 0, notAvailable},
    {"SetPinActive", 0, notAvailable},
    {"SetCardData", 0, notAvailable},
    {"DoApplyTAC", 4, notAvailable},
    {"DoInput", 0, notAvailable},
};

const MethodEntry kVectorMethods[] = {
    {"GetComVersion", 0, nullptr},
    {"ConnectDriver", 0, ConnectDriver},
    {"DisconnectDriver", 0, DisconnectDriver},
    {"ListReadersName", 0, ListReadersName},
    {"CheckCardInsert", 0, CheckCardInsert},
    {"ConnectCard", 0, nullptr},
    {"DisconnectCard", 0, DisconnectCard},
    {"CheckCardChange", 0, CheckCardChange},
    {"ReadBasicData", 0, ReadBasicData},
    {"ReadAuthInAcctNo", 0, ReadAuthInAcctNo},
    {"SetReaderType", 1, SetReaderType},
    {"VerifyPIN", 1, notAvailable},
    {"ChangePIN", 2, notAvailable},
    {"DoLoginTAC", 0, DoLoginTAC},
    {"DoInquiryTAC", 1, notAvailable},
    {"DoInquiryTAC2", 1, notAvailable},
    {"DoCheckTAC", 1, notAvailable},
    {"DoTransferTAC", 1, notAvailable},
    {"DoPayTaxTAC", 1, notAvailable},
    {"DoPayFeeTAC", 1, notAvailable},
    {"DoPayMoneyTAC", 1, notAvailable},
    {"GenTransferAccData", 1, notAvailable},
    {"ReadTACLog", 0, notAvailable},
    {"GetAtmCode", 3, notAvailable},
    {"DoActiveTAC", 0, notAvailable},
    {"DoATMCardSetTAC", 1, notAvailable},
    {"DoInput", 0, notAvailable},
};
const std::size_t kVectorMethodCount = sizeof kVectorMethods / sizeof kVectorMethods[0];

const MethodEntry* method_find(const MethodEntry* table, std::size_t count, const char* name) {
  if (!name) return nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(table[i].name, name) == 0) return &table[i];
  return nullptr;
}
