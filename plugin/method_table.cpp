#include "method_table.h"

#include <cstring>

#include "card_access.h"
#include "card_operations.h"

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
void VerifyPIN(char* const* a, int64_t* s) { card_VerifyPIN(a[0], s); }
void ChangePIN(char* const* a, int64_t* s) { card_ChangePIN(a[0], a[1], s); }
void DoLoginTAC(char* const*, int64_t* s) { card_DoLoginTAC(s); }
void DoInquiryTAC(char* const* a, int64_t* s) { card_DoInquiryTAC(a[0], s); }
void DoInquiryTAC2(char* const* a, int64_t* s) { card_DoInquiryTAC2(a[0], s); }
void DoCheckTAC(char* const* a, int64_t* s) { card_DoCheckTAC(a[0], s); }
void DoTransferTAC(char* const* a, int64_t* s) { card_DoTransferTAC(a[0], s); }
void DoNBTransferTAC(char* const* a, int64_t* s) { card_DoNBTransferTAC(a[0], s); }
void DoPayTaxTAC(char* const* a, int64_t* s) { card_DoPayTaxTAC(a[0], s); }
void DoPayFeeTAC(char* const* a, int64_t* s) { card_DoPayFeeTAC(a[0], s); }
void DoPayMoneyTAC(char* const* a, int64_t* s) { card_DoPayMoneyTAC(a[0], s); }
void GenTransferAccData(char* const* a, int64_t* s) { card_GenTransferAccData(a[0], s); }
void ReadTACLog(char* const*, int64_t* s) { card_ReadTACLog(s); }
void GetAtmCode(char* const* a, int64_t* s) { card_GetAtmCode(a[0], a[1], a[2], s); }
void DoActiveTAC(char* const*, int64_t* s) { card_DoActiveTAC(s); }
void SetCardActive(char* const*, int64_t* s) { card_SetCardActive(s); }
void SetPinActive(char* const*, int64_t* s) { card_SetPinActive(s); }
void SetCardData(char* const*, int64_t* s) { card_SetCardData(s); }
void DoATMCardSetTAC(char* const* a, int64_t* s) { card_DoATMCardSetTAC(a[0], s); }
void DoApplyTAC(char* const* a, int64_t* s) { card_DoApplyTAC(a[0], a[1], a[2], a[3], s); }
void DoInput(char* const*, int64_t* s) { card_DoInput(s); }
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
    {"VerifyPIN", 1, VerifyPIN},
    {"ChangePIN", 2, ChangePIN},
    {"DoLoginTAC", 0, DoLoginTAC},
    {"DoInquiryTAC", 1, DoInquiryTAC},
    {"DoTransferTAC", 1, DoTransferTAC},
    {"DoNBTransferTAC", 1, DoNBTransferTAC},
    {"DoPayTaxTAC", 1, DoPayTaxTAC},
    {"DoPayFeeTAC", 1, DoPayFeeTAC},
    {"DoPayMoneyTAC", 1, DoPayMoneyTAC},
    {"ReadTACLog", 0, ReadTACLog},
    {"GetAtmCode", 3, GetAtmCode},
    {"DoActiveTAC", 0, DoActiveTAC},
    {"SetCardActive", 0, SetCardActive},
    {"SetPinActive", 0, SetPinActive},
    {"SetCardData", 0, SetCardData},
    {"DoApplyTAC", 4, DoApplyTAC},
    {"DoInput", 0, DoInput},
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
    {"VerifyPIN", 1, VerifyPIN},
    {"ChangePIN", 2, ChangePIN},
    {"DoLoginTAC", 0, DoLoginTAC},
    {"DoInquiryTAC", 1, DoInquiryTAC},
    {"DoInquiryTAC2", 1, DoInquiryTAC2},
    {"DoCheckTAC", 1, DoCheckTAC},
    {"DoTransferTAC", 1, DoTransferTAC},
    {"DoPayTaxTAC", 1, DoPayTaxTAC},
    {"DoPayFeeTAC", 1, DoPayFeeTAC},
    {"DoPayMoneyTAC", 1, DoPayMoneyTAC},
    {"GenTransferAccData", 1, GenTransferAccData},
    {"ReadTACLog", 0, ReadTACLog},
    {"GetAtmCode", 3, GetAtmCode},
    {"DoActiveTAC", 0, DoActiveTAC},
    {"DoATMCardSetTAC", 1, DoATMCardSetTAC},
    {"DoInput", 0, DoInput},
};
const std::size_t kVectorMethodCount = sizeof kVectorMethods / sizeof kVectorMethods[0];

const MethodEntry* method_find(const MethodEntry* table, std::size_t count, const char* name) {
  if (!name) return nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(table[i].name, name) == 0) return &table[i];
  return nullptr;
}
