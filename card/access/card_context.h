// The one module-wide card context: every value that travels between the page,
// the card and the dialogs, kept apart by where it came from. Shared by all
// plug-in instances and MainFun. Fields are named as the page's properties.
#pragma once

#include <cstdint>

#include "fixed_text.h"

// The two text sizes of the card context: text(256) holds 255 characters,
// text(255), of ReaderName and ValueTAC, 254.
using Text256 = FixedText<256>;
using Text255 = FixedText<255>;

// A secret text: never copied, wiped when it goes.
template <std::size_t N>
class SecretText : public FixedText<N> {
 public:
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { this->wipe(); }
};

// The PC/SC context and the card connection.
struct CardConnection {
  int64_t hContext1 = 0;  // PC/SC context handle, 0 = none
  int64_t hCard1 = 0;     // card handle, 0 = none
  int32_t card_Protocol = 0;
  Text255 ConnectedReader;  // the reader hCard1 was connected on (the page may rename ReaderName)
};

// What the page gave: the reader to use and the transaction's inputs. The
// page's transaction account (property AccountNo) is TxnAccountNo, apart from
// the card's account slots AccountNo[0..7].
struct PageInputs {
  PageInputs();

  Text255 ReaderName;
  int32_t ReaderType = 1;
  Text256 PCode, FdId, FdChkCode, TxnAccountNo, InBankNo, InAccountNo, ServerDateTime, AgentBankNo;
  Text256 Amount;
  Text256 AmountText;  // the page's Amount as written, for the transactions' check
  Text256 FeeType, FeeName, MerchantId;
  Text256 Kind, AccountName;
  Text256 DispTitle;
  Text256 TransactionType, ApplyKind;
  Text256 aSetData;
  Text256 aAccountNo[8];
  Text256 aAuthInAccountNo[8];
  Text256 custId;
  Text256 CTelNo;
  int64_t ApplyType = 0;
  Text256 EncryptedSessionKey;
};

// What the readers and the card said.
struct CardReadings {
  CardReadings();

  int32_t ReaderCount = 0;
  Text256 Reader[10];  // Reader0 ... Reader9
  bool ReaderInsert = false;
  bool CardChange = false;
  Text256 shSW12;  // the status word of the card's last answer, 4 hex digits

  Text256 CardNo;
  Text256 IssuerBankNo;
  Text256 CardRemark;
  Text256 AccountNo[8];  // AccountNo0 ... AccountNo7
  Text256 MasterAccountNo;
  int64_t AccountCount = 0;
  Text256 AuthInBankNo[8];
  Text256 AuthInAccountNo[8];
  int64_t AuthInCount = 0;
};

// What the operations made for the page.
struct CardResults {
  Text256 strError;  // message of the last status conversion
  Text256 TAC, IccSeqNo, EncTAC, EncOutAccountNo;
  FixedText<1024> SessionTAC;
  Text256 TACLog[10];
  Text256 RandomNo;
  Text256 EncID;
  Text256 Value;
  Text255 ValueTAC;
};

// Keys and PINs, and the proofs that a PIN was verified: never shown to the
// page, never copied, wiped when they go.
struct CardSecrets {
  CardSecrets() = default;
  CardSecrets(const CardSecrets&) = delete;
  CardSecrets& operator=(const CardSecrets&) = delete;
  ~CardSecrets() { wipeSecrets(); }
  void wipeSecrets();

  SecretText<256> Key;   // the page's key for EXTERNAL AUTHENTICATE
  SecretText<256> aPIN;  // the PIN block the page has set up written
  SecretText<256> SessionKey;
  SecretText<256> ATM_MasterKey;
  SecretText<256> Pin;        // see card_remembered_pin.h
  SecretText<256> PinCardNo;  // the card Pin was proved on; empty until its number is read
  bool onceverifypin = false;
  bool tworeadernoverifypin = false;
};

struct CardContext : CardConnection, PageInputs, CardReadings, CardResults, CardSecrets {
  // Every part back to its value at load, the secrets wiped.
  void reset();
};

extern CardContext cardContext;
