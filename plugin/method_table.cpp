#include "method_table.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "card_access.h"
#include "card_operations.h"
#include "card_pin.h"
#include "card_session.h"
#include "card_setup.h"
#include "card_transactions.h"

namespace {
// The card operations as the rows call them.
template <auto Operation>
CardOutcome run0(char* const*) {
  // The argument array is never read here, so it may be empty.
  return Operation();
}
template <auto Operation>
CardOutcome run1(char* const* a) {
  // The row's args text must name at least as many words as its runner reads: "pin" gives argCount
  // 1, which covers a[0].
  return Operation(a[0]);
}
template <auto Operation>
CardOutcome run2(char* const* a) {
  return Operation(a[0], a[1]);
}
template <auto Operation>
CardOutcome run3(char* const* a) {
  return Operation(a[0], a[1], a[2]);
}
template <auto Operation>
CardOutcome run4(char* const* a) {
  return Operation(a[0], a[1], a[2], a[3]);
}

constexpr auto kVersion = MethodAnswer::Version;
}  // namespace

constexpr MethodEntry kMethodRows[] = {
    // page name, MainFun name, arguments, runner
    {"GetComVersion", "GetComVersion", "", nullptr, kVersion},
    {"ConnectDriver", "ConnectDriver", "", run0<card_ConnectDriver>},
    {"DisconnectDriver", "DisconnectDriver", "", run0<card_DisconnectDriver>},
    {"ListReadersName", "ListReadersName", "", run0<card_ListReadersName>},
    {"CheckCardInsert", "CheckCardInsert", "", run0<card_CheckCardInsert>},
    {"ConnectCard", "ConnectCard", "", run0<session::connect>, MethodAnswer::Status,
     run0<session::connectAgain>},
    {"DisconnectCard", "DisconnectCard", "", run0<session::disconnect>},
    {"CheckCardChange", "CheckCardChange", "", run0<card_CheckCardChange>},
    {"ReadBasicData", "ReadBasicData", "", run0<card_ReadBasicData>},
    {"ReadAuthInAcctNo", "ReadAuthInAcctNo", "", run0<card_ReadAuthInAcctNo>},
    {"SetReaderType", "SetReaderType", "readerType", run1<card_SetReaderType>},
    {"VerifyPIN", "VerifyPIN", "pin", run1<card_VerifyPIN>},
    {"ChangePIN", "ChangePIN", "oldPin newPin", run2<card_ChangePIN>},
    {"DoLoginTAC", "DoLoginTAC", "", run0<card_DoLoginTAC>},
    {"DoInquiryTAC", "DoInquiryTAC", "pin", run1<card_DoInquiryTAC>},
    {nullptr, "DoInquiryTAC2", "pin", run1<card_DoInquiryTAC2>},
    {nullptr, "DoCheckTAC", "pin", run1<card_DoCheckTAC>},
    {"DoTransferTAC", "DoTransferTAC", "pin", run1<card_DoTransferTAC>},
    {"DoNBTransferTAC", nullptr, "pin", run1<card_DoNBTransferTAC>},
    {"DoPayTaxTAC", "DoPayTaxTAC", "pin", run1<card_DoPayTaxTAC>},
    {"DoPayFeeTAC", "DoPayFeeTAC", "pin", run1<card_DoPayFeeTAC>},
    {"DoPayMoneyTAC", "DoPayMoneyTAC", "pin", run1<card_DoPayMoneyTAC>},
    {nullptr, "GenTransferAccData", "pin", run1<card_GenTransferAccData>},
    {"ReadTACLog", "ReadTACLog", "", run0<card_ReadTACLog>},
    {"GetAtmCode", "GetAtmCode", "first second third", run3<card_GetAtmCode>},
    {"DoActiveTAC", "DoActiveTAC", "", run0<card_DoActiveTAC>},
    {"SetCardActive", nullptr, "", run0<card_SetCardActive>},
    {"SetPinActive", nullptr, "", run0<card_SetPinActive>},
    {"SetCardData", nullptr, "", run0<card_SetCardData>},
    {nullptr, "DoATMCardSetTAC", "pin", run1<card_DoATMCardSetTAC>},
    {"DoApplyTAC", nullptr, "first labels values fourth", run4<card_DoApplyTAC>},
    {"DoInput", "DoInput", "", run0<card_DoInput>},
};

namespace {
// Every row has a name somewhere, and no name is offered twice.
constexpr bool namesAreWhole() {
  for (std::size_t i = 0; i < std::size(kMethodRows); ++i) {
    const MethodEntry& row = kMethodRows[i];
    if (!row.page && !row.vector) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const MethodEntry& earlier = kMethodRows[j];
      if (row.page && earlier.page && std::string_view(row.page) == earlier.page) return false;
      if (row.vector && earlier.vector && std::string_view(row.vector) == earlier.vector) return false;
    }
  }
  return true;
}
static_assert(namesAreWhole());
}  // namespace

constinit const std::span<const MethodEntry> kMethods{kMethodRows};

const MethodEntry* np::findVectorMethod(const char* name) {
  if (!name) return nullptr;
  for (const auto& m : kMethods)
    if (m.vector && std::strcmp(m.vector, name) == 0) return &m;
  return nullptr;
}
