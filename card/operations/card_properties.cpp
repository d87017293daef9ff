#include "card_properties.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "browser_memory.h"
#include "card_context.h"

namespace {

template <std::size_t N>
char* copyOf(const FixedText<N>& field) {
  return card_NewText(field.c_str(), static_cast<uint32_t>(field.size()));
}

// The page's texts are ignored from kPropertyTextLimit characters on.
bool acceptable(const char* text) { return text && std::strlen(text) < kPropertyTextLimit; }

template <std::size_t N>
bool plainPut(FixedText<N>& field, const char* text) {
  return acceptable(text) && field.set(text);
}

// The first width characters, blank-padded to exactly width.
template <std::size_t N>
bool fixedWidthPut(FixedText<N>& field, const char* text, std::size_t width) {
  if (!acceptable(text)) return false;
  std::string shaped(std::string_view(text).substr(0, width));
  shaped.resize(width, ' ');
  return field.set(shaped);
}

// Leading blanks, an optional sign, then digits up to the first other character.
int32_t decimalPrefix(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;  // at most 14 digits reach here
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  // Values past int32 keep their low 32 bits.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(negative ? -value : value)));
}

}  // namespace

char* card_get_ReaderName() { return copyOf(cardContext.ReaderName); }
char* card_get_ID() { return copyOf(cardContext.custId); }
char* card_get_CTelNo() { return copyOf(cardContext.CTelNo); }
char* card_get_aSetData() { return copyOf(cardContext.aSetData); }
char* card_get_aAccountNo0() { return copyOf(cardContext.aAccountNo[0]); }
char* card_get_aAccountNo1() { return copyOf(cardContext.aAccountNo[1]); }
char* card_get_aAccountNo2() { return copyOf(cardContext.aAccountNo[2]); }
char* card_get_aAccountNo3() { return copyOf(cardContext.aAccountNo[3]); }
char* card_get_aAccountNo4() { return copyOf(cardContext.aAccountNo[4]); }
char* card_get_aAccountNo5() { return copyOf(cardContext.aAccountNo[5]); }
char* card_get_aAccountNo6() { return copyOf(cardContext.aAccountNo[6]); }
char* card_get_aAccountNo7() { return copyOf(cardContext.aAccountNo[7]); }
char* card_get_aAuthInAccountNo0() { return copyOf(cardContext.aAuthInAccountNo[0]); }
char* card_get_aAuthInAccountNo1() { return copyOf(cardContext.aAuthInAccountNo[1]); }
char* card_get_aAuthInAccountNo2() { return copyOf(cardContext.aAuthInAccountNo[2]); }
char* card_get_aAuthInAccountNo3() { return copyOf(cardContext.aAuthInAccountNo[3]); }
char* card_get_aAuthInAccountNo4() { return copyOf(cardContext.aAuthInAccountNo[4]); }
char* card_get_aAuthInAccountNo5() { return copyOf(cardContext.aAuthInAccountNo[5]); }
char* card_get_aAuthInAccountNo6() { return copyOf(cardContext.aAuthInAccountNo[6]); }
char* card_get_aAuthInAccountNo7() { return copyOf(cardContext.aAuthInAccountNo[7]); }
char* card_get_Reader0() { return copyOf(cardContext.Reader[0]); }
char* card_get_Reader1() { return copyOf(cardContext.Reader[1]); }
char* card_get_Reader2() { return copyOf(cardContext.Reader[2]); }
char* card_get_Reader3() { return copyOf(cardContext.Reader[3]); }
char* card_get_Reader4() { return copyOf(cardContext.Reader[4]); }
char* card_get_Reader5() { return copyOf(cardContext.Reader[5]); }
char* card_get_Reader6() { return copyOf(cardContext.Reader[6]); }
char* card_get_Reader7() { return copyOf(cardContext.Reader[7]); }
char* card_get_Reader8() { return copyOf(cardContext.Reader[8]); }
char* card_get_Reader9() { return copyOf(cardContext.Reader[9]); }
char* card_get_CardNo() { return copyOf(cardContext.CardNo); }
char* card_get_IssuerBankNo() { return copyOf(cardContext.IssuerBankNo); }
char* card_get_CardRemark() { return copyOf(cardContext.CardRemark); }
char* card_get_MasterAccountNo() { return copyOf(cardContext.MasterAccountNo); }
char* card_get_AccountNo0() { return copyOf(cardContext.AccountNo[0]); }
char* card_get_AccountNo1() { return copyOf(cardContext.AccountNo[1]); }
char* card_get_AccountNo2() { return copyOf(cardContext.AccountNo[2]); }
char* card_get_AccountNo3() { return copyOf(cardContext.AccountNo[3]); }
char* card_get_AccountNo4() { return copyOf(cardContext.AccountNo[4]); }
char* card_get_AccountNo5() { return copyOf(cardContext.AccountNo[5]); }
char* card_get_AccountNo6() { return copyOf(cardContext.AccountNo[6]); }
char* card_get_AccountNo7() { return copyOf(cardContext.AccountNo[7]); }
char* card_get_AuthInBankNo0() { return copyOf(cardContext.AuthInBankNo[0]); }
char* card_get_AuthInBankNo1() { return copyOf(cardContext.AuthInBankNo[1]); }
char* card_get_AuthInBankNo2() { return copyOf(cardContext.AuthInBankNo[2]); }
char* card_get_AuthInBankNo3() { return copyOf(cardContext.AuthInBankNo[3]); }
char* card_get_AuthInBankNo4() { return copyOf(cardContext.AuthInBankNo[4]); }
char* card_get_AuthInBankNo5() { return copyOf(cardContext.AuthInBankNo[5]); }
char* card_get_AuthInBankNo6() { return copyOf(cardContext.AuthInBankNo[6]); }
char* card_get_AuthInBankNo7() { return copyOf(cardContext.AuthInBankNo[7]); }
char* card_get_AuthInAccountNo0() { return copyOf(cardContext.AuthInAccountNo[0]); }
char* card_get_AuthInAccountNo1() { return copyOf(cardContext.AuthInAccountNo[1]); }
char* card_get_AuthInAccountNo2() { return copyOf(cardContext.AuthInAccountNo[2]); }
char* card_get_AuthInAccountNo3() { return copyOf(cardContext.AuthInAccountNo[3]); }
char* card_get_AuthInAccountNo4() { return copyOf(cardContext.AuthInAccountNo[4]); }
char* card_get_AuthInAccountNo5() { return copyOf(cardContext.AuthInAccountNo[5]); }
char* card_get_AuthInAccountNo6() { return copyOf(cardContext.AuthInAccountNo[6]); }
char* card_get_AuthInAccountNo7() { return copyOf(cardContext.AuthInAccountNo[7]); }
char* card_get_TAC() { return copyOf(cardContext.TAC); }
char* card_get_IccSeqNo() { return copyOf(cardContext.IccSeqNo); }
char* card_get_EncOutAccountNo() { return copyOf(cardContext.EncOutAccountNo); }
char* card_get_SessionTAC() { return copyOf(cardContext.SessionTAC); }
char* card_get_TACLog0() { return copyOf(cardContext.TACLog[0]); }
char* card_get_TACLog1() { return copyOf(cardContext.TACLog[1]); }
char* card_get_TACLog2() { return copyOf(cardContext.TACLog[2]); }
char* card_get_TACLog3() { return copyOf(cardContext.TACLog[3]); }
char* card_get_TACLog4() { return copyOf(cardContext.TACLog[4]); }
char* card_get_TACLog5() { return copyOf(cardContext.TACLog[5]); }
char* card_get_TACLog6() { return copyOf(cardContext.TACLog[6]); }
char* card_get_TACLog7() { return copyOf(cardContext.TACLog[7]); }
char* card_get_TACLog8() { return copyOf(cardContext.TACLog[8]); }
char* card_get_TACLog9() { return copyOf(cardContext.TACLog[9]); }
char* card_get_RandomNo() { return copyOf(cardContext.RandomNo); }
char* card_get_EncID() { return copyOf(cardContext.EncID); }
char* card_get_Value() { return copyOf(cardContext.Value); }
char* card_get_ValueTAC() { return copyOf(cardContext.ValueTAC); }
char* card_get_EncTAC() { return copyOf(cardContext.EncTAC); }
char* card_get_CardChange() { return card_NewText(cardContext.CardChange ? "Y" : "N"); }

bool card_get_ReaderInsert(char* destination, uint32_t capacity) {
  if (!destination || capacity < 2) return false;
  destination[0] = cardContext.ReaderInsert ? 'Y' : 'N';
  destination[1] = '\0';
  return true;
}

int32_t card_get_ReaderType() { return cardContext.ReaderType; }
int32_t card_get_ReaderCount() { return cardContext.ReaderCount; }
int32_t card_get_AccountCount() { return static_cast<int32_t>(cardContext.AccountCount); }
int32_t card_get_AuthInCount() { return static_cast<int32_t>(cardContext.AuthInCount); }
int32_t card_get_ApplyType() { return 0; }

bool card_put_ReaderName(const char* text) { return plainPut(cardContext.ReaderName, text); }
bool card_put_aSetData(const char* text) { return plainPut(cardContext.aSetData, text); }
bool card_put_aAccountNo0(const char* text) { return plainPut(cardContext.aAccountNo[0], text); }
bool card_put_aAccountNo1(const char* text) { return plainPut(cardContext.aAccountNo[1], text); }
bool card_put_aAccountNo2(const char* text) { return plainPut(cardContext.aAccountNo[2], text); }
bool card_put_aAccountNo3(const char* text) { return plainPut(cardContext.aAccountNo[3], text); }
bool card_put_aAccountNo4(const char* text) { return plainPut(cardContext.aAccountNo[4], text); }
bool card_put_aAccountNo5(const char* text) { return plainPut(cardContext.aAccountNo[5], text); }
bool card_put_aAccountNo6(const char* text) { return plainPut(cardContext.aAccountNo[6], text); }
bool card_put_aAccountNo7(const char* text) { return plainPut(cardContext.aAccountNo[7], text); }
bool card_put_aAuthInAccountNo0(const char* text) { return plainPut(cardContext.aAuthInAccountNo[0], text); }
bool card_put_aAuthInAccountNo1(const char* text) { return plainPut(cardContext.aAuthInAccountNo[1], text); }
bool card_put_aAuthInAccountNo2(const char* text) { return plainPut(cardContext.aAuthInAccountNo[2], text); }
bool card_put_aAuthInAccountNo3(const char* text) { return plainPut(cardContext.aAuthInAccountNo[3], text); }
bool card_put_aAuthInAccountNo4(const char* text) { return plainPut(cardContext.aAuthInAccountNo[4], text); }
bool card_put_aAuthInAccountNo5(const char* text) { return plainPut(cardContext.aAuthInAccountNo[5], text); }
bool card_put_aAuthInAccountNo6(const char* text) { return plainPut(cardContext.aAuthInAccountNo[6], text); }
bool card_put_aAuthInAccountNo7(const char* text) { return plainPut(cardContext.aAuthInAccountNo[7], text); }
bool card_put_PCode(const char* text) { return plainPut(cardContext.PCode, text); }
bool card_put_FdId(const char* text) { return plainPut(cardContext.FdId, text); }
bool card_put_FdChkCode(const char* text) { return plainPut(cardContext.FdChkCode, text); }
bool card_put_AccountNo(const char* text) { return plainPut(cardContext.AccountNo_, text); }
bool card_put_InBankNo(const char* text) { return plainPut(cardContext.InBankNo, text); }
bool card_put_ServerDateTime(const char* text) { return plainPut(cardContext.ServerDateTime, text); }
bool card_put_InAccountNo(const char* text) { return plainPut(cardContext.InAccountNo, text); }
bool card_put_AgentBankNo(const char* text) { return plainPut(cardContext.AgentBankNo, text); }
bool card_put_FeeName(const char* text) { return plainPut(cardContext.FeeName, text); }
bool card_put_FeeType(const char* text) { return plainPut(cardContext.FeeType, text); }
bool card_put_Kind(const char* text) { return plainPut(cardContext.Kind, text); }
bool card_put_AccountName(const char* text) { return plainPut(cardContext.AccountName, text); }
bool card_put_MerchantId(const char* text) { return plainPut(cardContext.MerchantId, text); }
bool card_put_Key(const char* text) { return plainPut(cardContext.Key, text); }
bool card_put_aPIN(const char* text) { return plainPut(cardContext.aPIN, text); }
bool card_put_DispTitle(const char* text) { return plainPut(cardContext.DispTitle, text); }
bool card_put_TransactionType(const char* text) { return plainPut(cardContext.TransactionType, text); }
bool card_put_ApplyKind(const char* text) { return plainPut(cardContext.ApplyKind, text); }

bool card_put_ID(const char* text) { return fixedWidthPut(cardContext.custId, text, 16); }

bool card_put_CTelNo(const char* text) { return fixedWidthPut(cardContext.CTelNo, text, 10); }

bool card_put_Amount(const char* text) {
  if (!text) return false;
  const std::size_t length = std::strlen(text);
  if (length >= 15) return false;
  std::string shaped = length >= 12 ? std::string(text) : std::string(12 - length, '0') + text;
  shaped += "00";
  cardContext.intAmount = decimalPrefix(text);
  return cardContext.Amount.set(shaped);
}

bool card_put_ReaderInsert(const char*) { return false; }

void card_put_ReaderType(int32_t value) { cardContext.ReaderType = value; }
void card_put_ApplyType(int32_t value) { cardContext.ApplyType = value; }
