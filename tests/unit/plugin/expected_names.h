// The names the page and MainFun answer to, written out here apart from the
// module's tables: a name lost from a table, added to one, or given the wrong
// direction or argument count shows as a difference.
#pragma once

#include <cstdint>

namespace expected {

// One expected method. The tests put name and args into a set as a pair, so a right name with a
// wrong count shows up both as a missing entry and as an extra one.
struct Method {
  const char* name;
  // Counts only the words that follow the method name. GetAtmCode with 3 therefore needs "mth",
  // the name and three more words in a MainFun vector, before the closing entry.
  uint32_t args;
};

// What script on the page may call. SetCardActive, SetPinActive, SetCardData, DoApplyTAC and
// DoNBTransferTAC stand only here, and main_fun_test.cpp checks that MainFun stays silent on them.
// Names shared with kVectorMethods have the same argument count in both lists, so a change to one
// of those usually means changing both.
inline constexpr Method kPageMethods[] = {
    {"GetComVersion", 0}, {"ConnectDriver", 0}, {"DisconnectDriver", 0}, {"ListReadersName", 0},
    {"CheckCardInsert", 0}, {"ConnectCard", 0}, {"DisconnectCard", 0}, {"CheckCardChange", 0},
    {"ReadBasicData", 0}, {"ReadAuthInAcctNo", 0}, {"SetReaderType", 1}, {"VerifyPIN", 1}, {"ChangePIN", 2},
    {"DoLoginTAC", 0}, {"DoInquiryTAC", 1}, {"DoTransferTAC", 1}, {"DoNBTransferTAC", 1}, {"DoPayTaxTAC", 1},
    {"DoPayFeeTAC", 1}, {"DoPayMoneyTAC", 1}, {"ReadTACLog", 0}, {"GetAtmCode", 3}, {"DoActiveTAC", 0},
    {"SetCardActive", 0}, {"SetPinActive", 0}, {"SetCardData", 0}, {"DoApplyTAC", 4}, {"DoInput", 0},
};

// What MainFun accepts after "mth". DoInquiryTAC2, DoCheckTAC, GenTransferAccData and
// DoATMCardSetTAC have no counterpart in kPageMethods. The order of rows carries no meaning,
// because both the catalog test and the MainFun test compare sets. For the same reason a row
// repeated here would go unnoticed, while one repeated in the catalog is reported.
inline constexpr Method kVectorMethods[] = {
    {"GetComVersion", 0}, {"ConnectDriver", 0}, {"DisconnectDriver", 0}, {"ListReadersName", 0},
    {"CheckCardInsert", 0}, {"DisconnectCard", 0}, {"CheckCardChange", 0}, {"ConnectCard", 0},
    {"ReadBasicData", 0}, {"ReadAuthInAcctNo", 0}, {"SetReaderType", 1}, {"VerifyPIN", 1}, {"ChangePIN", 2},
    {"DoLoginTAC", 0}, {"DoInquiryTAC", 1}, {"DoInquiryTAC2", 1}, {"DoCheckTAC", 1}, {"DoTransferTAC", 1},
    {"DoPayTaxTAC", 1}, {"DoPayFeeTAC", 1}, {"DoPayMoneyTAC", 1}, {"GenTransferAccData", 1}, {"ReadTACLog", 0},
    {"GetAtmCode", 3}, {"DoActiveTAC", 0}, {"DoATMCardSetTAC", 1}, {"DoInput", 0},
};

// Bit flags: kRW is kR | kW, 1 | 2 = 3, so one direction can be tested with a mask. A further
// value would have to be the next free bit, 4.
enum Direction { kR = 1, kW = 2, kRW = 3 };
// The catalog test takes the kInt names from kPageProperties as the ones the catalog must call
// numbers. A name missing from that list, such as ID or DispTitle, is therefore expected to be a
// text.
enum Type { kText, kInt };
// One expected property of the scriptable object. Only name and type matter to the catalog test,
// which takes MainFun's directions from kVectorGets and kVectorSets instead.
struct Property {
  const char* name;
  // As seen by the caller: kR means script can read the value, kW that it can assign it.
  Direction direction;
  Type type;
};

// Grouped by direction: first read and write, then write only, then read only. Similar names can
// differ in direction: AccountNo is write only, AccountNo0 to AccountNo7 are read only, and
// aAccountNo0 to aAccountNo7 are both. Inputs such as aPIN, SessionKey and Key are write only, so
// a page cannot read them back. custId is known to the page alone; MainFun ignores it.
inline constexpr Property kPageProperties[] = {
    {"ReaderName", kRW, kText}, {"ReaderType", kRW, kInt}, {"ReaderInsert", kRW, kText}, {"custId", kRW, kText},
    {"CTelNo", kRW, kText}, {"ApplyType", kRW, kInt}, {"aSetData", kRW, kText}, {"aAccountNo0", kRW, kText},
    {"aAccountNo1", kRW, kText}, {"aAccountNo2", kRW, kText}, {"aAccountNo3", kRW, kText},
    {"aAccountNo4", kRW, kText}, {"aAccountNo5", kRW, kText}, {"aAccountNo6", kRW, kText},
    {"aAccountNo7", kRW, kText}, {"aAuthInAccountNo0", kRW, kText}, {"aAuthInAccountNo1", kRW, kText},
    {"aAuthInAccountNo2", kRW, kText}, {"aAuthInAccountNo3", kRW, kText}, {"aAuthInAccountNo4", kRW, kText},
    {"aAuthInAccountNo5", kRW, kText}, {"aAuthInAccountNo6", kRW, kText}, {"aAuthInAccountNo7", kRW, kText},
    {"SessionKey", kW, kText}, {"nono", kW, kText}, {"PCode", kW, kText}, {"FdId", kW, kText},
    {"FdChkCode", kW, kText}, {"AccountNo", kW, kText}, {"InBankNo", kW, kText}, {"ServerDateTime", kW, kText},
    {"InAccountNo", kW, kText}, {"AgentBankNo", kW, kText}, {"FeeName", kW, kText}, {"FeeType", kW, kText},
    {"Kind", kW, kText}, {"AccountName", kW, kText}, {"MerchantId", kW, kText}, {"Key", kW, kText},
    {"aPIN", kW, kText}, {"Amount", kW, kText}, {"ErrorInfo", kR, kText}, {"shSW12", kR, kText},
    {"ReaderCount", kR, kInt}, {"Reader0", kR, kText}, {"Reader1", kR, kText}, {"Reader2", kR, kText},
    {"Reader3", kR, kText}, {"Reader4", kR, kText}, {"Reader5", kR, kText}, {"Reader6", kR, kText},
    {"Reader7", kR, kText}, {"Reader8", kR, kText}, {"Reader9", kR, kText}, {"CardChange", kR, kText},
    {"CardNo", kR, kText}, {"IssuerBankNo", kR, kText}, {"CardRemark", kR, kText},
    {"MasterAccountNo", kR, kText}, {"AccountNo0", kR, kText}, {"AccountNo1", kR, kText},
    {"AccountNo2", kR, kText}, {"AccountNo3", kR, kText}, {"AccountNo4", kR, kText}, {"AccountNo5", kR, kText},
    {"AccountNo6", kR, kText}, {"AccountNo7", kR, kText}, {"AccountCount", kR, kInt},
    {"AuthInBankNo0", kR, kText}, {"AuthInBankNo1", kR, kText}, {"AuthInBankNo2", kR, kText},
    {"AuthInBankNo3", kR, kText}, {"AuthInBankNo4", kR, kText}, {"AuthInBankNo5", kR, kText},
    {"AuthInBankNo6", kR, kText}, {"AuthInBankNo7", kR, kText}, {"AuthInAccountNo0", kR, kText},
    {"AuthInAccountNo1", kR, kText}, {"AuthInAccountNo2", kR, kText}, {"AuthInAccountNo3", kR, kText},
    {"AuthInAccountNo4", kR, kText}, {"AuthInAccountNo5", kR, kText}, {"AuthInAccountNo6", kR, kText},
    {"AuthInAccountNo7", kR, kText}, {"AuthInCount", kR, kInt}, {"TAC", kR, kText}, {"IccSeqNo", kR, kText},
    {"EncOutAccountNo", kR, kText}, {"SessionTAC", kR, kText}, {"TACLog0", kR, kText}, {"TACLog1", kR, kText},
    {"TACLog2", kR, kText}, {"TACLog3", kR, kText}, {"TACLog4", kR, kText}, {"TACLog5", kR, kText},
    {"TACLog6", kR, kText}, {"TACLog7", kR, kText}, {"TACLog8", kR, kText}, {"TACLog9", kR, kText},
    {"RandomNo", kR, kText}, {"EncID", kR, kText}, {"Value", kR, kText}, {"ValueTAC", kR, kText},
};

// MainFun's "get" and "set" names.
inline constexpr const char* kVectorGets[] = {
    "ID", "EncTAC", "ErrorInfo", "ReaderCount", "Reader0", "Reader1", "Reader2", "Reader3", "Reader4",
    "Reader5", "Reader6", "Reader7", "Reader8", "Reader9", "ReaderName", "ReaderType", "ReaderInsert",
    "CardChange", "shSW12", "IssuerBankNo", "CardRemark", "AccountNo0", "AccountNo1", "AccountNo2",
    "AccountNo3", "AccountNo4", "AccountNo5", "AccountNo6", "AccountNo7", "CardNo", "AuthInBankNo0",
    "AuthInBankNo1", "AuthInBankNo2", "AuthInBankNo3", "AuthInBankNo4", "AuthInBankNo5", "AuthInBankNo6",
    "AuthInBankNo7", "AuthInAccountNo0", "AuthInAccountNo1", "AuthInAccountNo2", "AuthInAccountNo3",
    "AuthInAccountNo4", "AuthInAccountNo5", "AuthInAccountNo6", "AuthInAccountNo7", "AuthInCount", "SessionTAC",
    "AccountCount", "IccSeqNo", "TAC", "TACLog0", "TACLog1", "TACLog2", "TACLog3", "TACLog4", "TACLog5",
    "TACLog6", "TACLog7", "TACLog8", "TACLog9", "MasterAccountNo", "EncOutAccountNo", "RandomNo", "EncID",
    "Value", "ValueTAC", "aSetData", "aAccountNo0", "aAccountNo1", "aAccountNo2", "aAccountNo3", "aAccountNo4",
    "aAccountNo5", "aAccountNo6", "aAccountNo7", "aAuthInAccountNo0", "aAuthInAccountNo1", "aAuthInAccountNo2",
    "aAuthInAccountNo3", "aAuthInAccountNo4", "aAuthInAccountNo5", "aAuthInAccountNo6", "aAuthInAccountNo7",
    "CTelNo", "ApplyType",
};
// A name in both lists, such as CTelNo, is expected to be readable and writable; aPIN stands only
// here and must not be readable. DispTitle, TransactionType and ApplyKind are neither page
// properties nor readable. MainFun answers "0" even when it is told to set an unknown name, so its
// answer cannot prove this list right; the comparison with the module's table does that.
inline constexpr const char* kVectorSets[] = {
    "ID", "ReaderName", "ReaderInsert", "SessionKey", "PCode", "FdId", "FdChkCode", "AccountNo", "Amount",
    "InBankNo", "ServerDateTime", "InAccountNo", "AgentBankNo", "FeeName", "FeeType", "Kind", "AccountName",
    "MerchantId", "nono", "aPIN", "Key", "CTelNo", "aSetData", "aAccountNo0", "aAccountNo1", "aAccountNo2",
    "aAccountNo3", "aAccountNo4", "aAccountNo5", "aAccountNo6", "aAccountNo7", "aAuthInAccountNo0",
    "aAuthInAccountNo1", "aAuthInAccountNo2", "aAuthInAccountNo3", "aAuthInAccountNo4", "aAuthInAccountNo5",
    "aAuthInAccountNo6", "aAuthInAccountNo7", "ReaderType", "ApplyType", "DispTitle", "TransactionType",
    "ApplyKind",
};

}  // namespace expected
