// Field accessors behind the page's properties and MainFun's "get" and "set".
// A card_get_ of a text returns a new copy from NPN_MemAlloc (nullptr when out
// of memory); the caller hands it to the browser or frees it. A card_put_ of a
// text takes a zero-terminated text and returns whether it was stored.
// card_get_ErrorInfo and card_get_shSW12 are in card_status.h, card_put_nono
// and card_put_SessionKey in card_operations.h.
#pragma once

#include <cstdint>

// Texts of this many characters or more are ignored by the setters.
inline constexpr uint32_t kPropertyTextLimit = 200;

// Text reads.
char* card_get_ReaderName();
char* card_get_ID();
char* card_get_CTelNo();
char* card_get_aSetData();
char* card_get_aAccountNo0();
char* card_get_aAccountNo1();
char* card_get_aAccountNo2();
char* card_get_aAccountNo3();
char* card_get_aAccountNo4();
char* card_get_aAccountNo5();
char* card_get_aAccountNo6();
char* card_get_aAccountNo7();
char* card_get_aAuthInAccountNo0();
char* card_get_aAuthInAccountNo1();
char* card_get_aAuthInAccountNo2();
char* card_get_aAuthInAccountNo3();
char* card_get_aAuthInAccountNo4();
char* card_get_aAuthInAccountNo5();
char* card_get_aAuthInAccountNo6();
char* card_get_aAuthInAccountNo7();
char* card_get_Reader0();
char* card_get_Reader1();
char* card_get_Reader2();
char* card_get_Reader3();
char* card_get_Reader4();
char* card_get_Reader5();
char* card_get_Reader6();
char* card_get_Reader7();
char* card_get_Reader8();
char* card_get_Reader9();
char* card_get_CardNo();
char* card_get_IssuerBankNo();
char* card_get_CardRemark();
char* card_get_MasterAccountNo();
char* card_get_AccountNo0();
char* card_get_AccountNo1();
char* card_get_AccountNo2();
char* card_get_AccountNo3();
char* card_get_AccountNo4();
char* card_get_AccountNo5();
char* card_get_AccountNo6();
char* card_get_AccountNo7();
char* card_get_AuthInBankNo0();
char* card_get_AuthInBankNo1();
char* card_get_AuthInBankNo2();
char* card_get_AuthInBankNo3();
char* card_get_AuthInBankNo4();
char* card_get_AuthInBankNo5();
char* card_get_AuthInBankNo6();
char* card_get_AuthInBankNo7();
char* card_get_AuthInAccountNo0();
char* card_get_AuthInAccountNo1();
char* card_get_AuthInAccountNo2();
char* card_get_AuthInAccountNo3();
char* card_get_AuthInAccountNo4();
char* card_get_AuthInAccountNo5();
char* card_get_AuthInAccountNo6();
char* card_get_AuthInAccountNo7();
char* card_get_TAC();
char* card_get_IccSeqNo();
char* card_get_EncOutAccountNo();
char* card_get_SessionTAC();
char* card_get_TACLog0();
char* card_get_TACLog1();
char* card_get_TACLog2();
char* card_get_TACLog3();
char* card_get_TACLog4();
char* card_get_TACLog5();
char* card_get_TACLog6();
char* card_get_TACLog7();
char* card_get_TACLog8();
char* card_get_TACLog9();
char* card_get_RandomNo();
char* card_get_EncID();
char* card_get_Value();
char* card_get_ValueTAC();
char* card_get_EncTAC();
char* card_get_CardChange();  // "Y" or "N"
// "Y" or "N" into a caller's buffer, like card_get_shSW12.
bool card_get_ReaderInsert(char* destination, uint32_t capacity);

// Integer reads.
int32_t card_get_ReaderType();
int32_t card_get_ReaderCount();
int32_t card_get_AccountCount();  // low 32 bits
int32_t card_get_AuthInCount();   // low 32 bits
// Always 0: the card layer keeps the page's value but no page reads it back.
int32_t card_get_ApplyType();

// Plain text writes: stored when shorter than kPropertyTextLimit.
bool card_put_ReaderName(const char* text);
bool card_put_aSetData(const char* text);
bool card_put_aAccountNo0(const char* text);
bool card_put_aAccountNo1(const char* text);
bool card_put_aAccountNo2(const char* text);
bool card_put_aAccountNo3(const char* text);
bool card_put_aAccountNo4(const char* text);
bool card_put_aAccountNo5(const char* text);
bool card_put_aAccountNo6(const char* text);
bool card_put_aAccountNo7(const char* text);
bool card_put_aAuthInAccountNo0(const char* text);
bool card_put_aAuthInAccountNo1(const char* text);
bool card_put_aAuthInAccountNo2(const char* text);
bool card_put_aAuthInAccountNo3(const char* text);
bool card_put_aAuthInAccountNo4(const char* text);
bool card_put_aAuthInAccountNo5(const char* text);
bool card_put_aAuthInAccountNo6(const char* text);
bool card_put_aAuthInAccountNo7(const char* text);
bool card_put_PCode(const char* text);
bool card_put_FdId(const char* text);
bool card_put_FdChkCode(const char* text);
bool card_put_AccountNo(const char* text);
bool card_put_InBankNo(const char* text);
bool card_put_ServerDateTime(const char* text);
bool card_put_InAccountNo(const char* text);
bool card_put_AgentBankNo(const char* text);
bool card_put_FeeName(const char* text);
bool card_put_FeeType(const char* text);
bool card_put_Kind(const char* text);
bool card_put_AccountName(const char* text);
bool card_put_MerchantId(const char* text);
bool card_put_Key(const char* text);
bool card_put_aPIN(const char* text);
bool card_put_DispTitle(const char* text);
bool card_put_TransactionType(const char* text);
bool card_put_ApplyKind(const char* text);

// Reshaping writes.
// custId: the first 16 characters, blank-padded to 16.
bool card_put_ID(const char* text);
// CTelNo: the first 10 characters, blank-padded to 10.
bool card_put_CTelNo(const char* text);
// Amount: under 15 characters; intAmount its decimal value, Amount the text
// zero-padded on the left to 12 characters followed by "00".
bool card_put_Amount(const char* text);
// The presence flag belongs to the presence check: accepted, no effect.
bool card_put_ReaderInsert(const char* text);

// Integer writes, stored without a range check.
void card_put_ReaderType(int32_t value);
void card_put_ApplyType(int32_t value);  // sign-extended
