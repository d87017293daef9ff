// The one module-wide card context: every value that travels between the page,
// the card and the dialogs. Shared by all plug-in instances and MainFun.
#pragma once

#include <cstdint>

#include "fixed_text.h"

// The two text sizes of the card context: text(256) holds 255 characters,
// text(255), of ReaderName and ValueTAC, 254.
using Text256 = FixedText<256>;
using Text255 = FixedText<255>;

struct CardContext {
  // Reader and connection.
  int64_t hContext1 = 0;  // PC/SC context handle, 0 = none
  int64_t hCard1 = 0;     // card handle, 0 = none
  int32_t card_Protocol = 0;
  Text255 ReaderName;
  Text255 ConnectedReader;  // the reader hCard1 was connected on (the page may rename ReaderName)
  int32_t ReaderType = 1;
  int32_t ReaderCount = 0;
  Text256 Reader[10];  // Reader0 ... Reader9
  bool ReaderInsert = false;
  bool CardChange = false;

  // The status word of the card's last answer, as 4 hex digits.
  Text256 shSW12;

  Text256 strError;  // message of the last status conversion

  // Card data.
  Text256 CardNo;
  Text256 IssuerBankNo;
  Text256 CardRemark;
  Text256 AccountNo[8];  // AccountNo0 ... AccountNo7
  Text256 MasterAccountNo;
  int64_t AccountCount = 0;
  Text256 AuthInBankNo[8];
  Text256 AuthInAccountNo[8];
  int64_t AuthInCount = 0;

  // Transaction inputs. The page's transaction account (property AccountNo) is
  // TxnAccountNo, apart from the card's account slots AccountNo[0..7].
  Text256 PCode, FdId, FdChkCode, TxnAccountNo, InBankNo, InAccountNo, ServerDateTime, AgentBankNo;
  Text256 Amount;
  Text256 AmountText;  // the page's Amount as written, for the transactions' check
  Text256 FeeType, FeeName, MerchantId;
  Text256 Kind, AccountName;
  Text256 DispTitle;
  Text256 TransactionType, ApplyKind;
  Text256 Key, aPIN, aSetData;
  Text256 aAccountNo[8];
  Text256 aAuthInAccountNo[8];
  Text256 custId;
  Text256 CTelNo;
  int64_t ApplyType = 0;
  Text256 EncryptedSessionKey;

  // Transaction results.
  Text256 TAC, IccSeqNo, EncTAC, EncOutAccountNo;
  FixedText<1024> SessionTAC;
  Text256 TACLog[10];
  Text256 RandomNo;
  Text256 EncID;
  Text256 Value;
  Text255 ValueTAC;

  // Security state; never shown to the page.
  Text256 SessionKey;
  Text256 ATM_MasterKey;
  Text256 Pin;        // see card_remembered_pin.h
  Text256 PinCardNo;  // the card Pin was proved on; empty until its number is read
  bool onceverifypin = false;
  bool tworeadernoverifypin = false;

  CardContext();
  // The module's unload wipes the secrets.
  ~CardContext();
  CardContext(const CardContext&) = default;
  CardContext& operator=(const CardContext&) = default;
};

extern CardContext cardContext;

// Puts every field back to its value at load (tests, and nothing else, use it).
void card_reset_context();
