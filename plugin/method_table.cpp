#include "method_table.h"

#include <cstring>
#include <string_view>

#include "card_access.h"
#include "card_operations.h"
#include "card_pin.h"
#include "card_setup.h"
#include "card_transactions.h"
#include "main_fun.h"

namespace {
// The card operations as the rows call them; their boolean results mean nothing.
template <auto Operation>
void run0(char* const*, int64_t* s) {
  Operation(s);
}
template <auto Operation>
void run1(char* const* a, int64_t* s) {
  Operation(a[0], s);
}
template <auto Operation>
void run2(char* const* a, int64_t* s) {
  Operation(a[0], a[1], s);
}
template <auto Operation>
void run3(char* const* a, int64_t* s) {
  Operation(a[0], a[1], a[2], s);
}
template <auto Operation>
void run4(char* const* a, int64_t* s) {
  Operation(a[0], a[1], a[2], a[3], s);
}

constexpr auto kVersion = MethodAnswer::Version;
}  // namespace

constexpr MethodEntry kMethods[kMethodRowCount] = {
    // page name, MainFun name, arguments, runner
    {"GetComVersion", "GetComVersion", 0, nullptr, kVersion},
    {"ConnectDriver", "ConnectDriver", 0, run0<card_ConnectDriver>},
    {"DisconnectDriver", "DisconnectDriver", 0, run0<card_DisconnectDriver>},
    {"ListReadersName", "ListReadersName", 0, run0<card_ListReadersName>},
    {"CheckCardInsert", "CheckCardInsert", 0, run0<card_CheckCardInsert>},
    {"ConnectCard", "ConnectCard", 0, run0<card_ConnectCard>, MethodAnswer::Status, MainFun_ConnectCard},
    {"DisconnectCard", "DisconnectCard", 0, run0<card_DisconnectCard>},
    {"CheckCardChange", "CheckCardChange", 0, run0<card_CheckCardChange>},
    {"ReadBasicData", "ReadBasicData", 0, run0<card_ReadBasicData>},
    {"ReadAuthInAcctNo", "ReadAuthInAcctNo", 0, run0<card_ReadAuthInAcctNo>},
    {"SetReaderType", "SetReaderType", 1, run1<card_SetReaderType>},
    {"VerifyPIN", "VerifyPIN", 1, run1<card_VerifyPIN>},
    {"ChangePIN", "ChangePIN", 2, run2<card_ChangePIN>},
    {"DoLoginTAC", "DoLoginTAC", 0, run0<card_DoLoginTAC>},
    {"DoInquiryTAC", "DoInquiryTAC", 1, run1<card_DoInquiryTAC>},
    {nullptr, "DoInquiryTAC2", 1, run1<card_DoInquiryTAC2>},
    {nullptr, "DoCheckTAC", 1, run1<card_DoCheckTAC>},
    {"DoTransferTAC", "DoTransferTAC", 1, run1<card_DoTransferTAC>},
    {"DoNBTransferTAC", nullptr, 1, run1<card_DoNBTransferTAC>},
    {"DoPayTaxTAC", "DoPayTaxTAC", 1, run1<card_DoPayTaxTAC>},
    {"DoPayFeeTAC", "DoPayFeeTAC", 1, run1<card_DoPayFeeTAC>},
    {"DoPayMoneyTAC", "DoPayMoneyTAC", 1, run1<card_DoPayMoneyTAC>},
    {nullptr, "GenTransferAccData", 1, run1<card_GenTransferAccData>},
    {"ReadTACLog", "ReadTACLog", 0, run0<card_ReadTACLog>},
    {"GetAtmCode", "GetAtmCode", 3, run3<card_GetAtmCode>},
    {"DoActiveTAC", "DoActiveTAC", 0, run0<card_DoActiveTAC>},
    {"SetCardActive", nullptr, 0, run0<card_SetCardActive>},
    {"SetPinActive", nullptr, 0, run0<card_SetPinActive>},
    {"SetCardData", nullptr, 0, run0<card_SetCardData>},
    {nullptr, "DoATMCardSetTAC", 1, run1<card_DoATMCardSetTAC>},
    {"DoApplyTAC", nullptr, 4, run4<card_DoApplyTAC>},
    {"DoInput", "DoInput", 0, run0<card_DoInput>},
};

namespace {
// Every row has a name somewhere, and no name is offered twice.
constexpr bool namesAreWhole() {
  std::size_t pageNames = 0;
  for (std::size_t i = 0; i < kMethodRowCount; ++i) {
    const MethodEntry& row = kMethods[i];
    if (!row.page && !row.vector) return false;
    if (row.page) ++pageNames;
    for (std::size_t j = 0; j < i; ++j) {
      const MethodEntry& earlier = kMethods[j];
      if (row.page && earlier.page && std::string_view(row.page) == earlier.page) return false;
      if (row.vector && earlier.vector && std::string_view(row.vector) == earlier.vector) return false;
    }
  }
  return pageNames == 28;
}
static_assert(namesAreWhole());
}  // namespace

const MethodEntry* method_find_vector(const char* name) {
  if (!name) return nullptr;
  for (const auto& m : kMethods)
    if (m.vector && std::strcmp(m.vector, name) == 0) return &m;
  return nullptr;
}
