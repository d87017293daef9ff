// What the bank's side expects of a transaction, from the inputs the page
// set: the data the card's TAC covers, and the five results it seals. For the
// unit and pcscd tiers; computed with the bank side's OpenSSL, apart from the
// module's and the virtual card's own code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bank_side.h"
#include "card_context.h"
#include "transaction_inputs.h"

namespace test_support {

// The 14 characters a transaction signs for the page's amount text: zero-
// padded on the left to 12 characters, then "00".
inline std::string signedAmount(const std::string& text) {
  return (text.size() >= 12 ? text : std::string(12 - text.size(), '0') + text) + "00";
}

// The data a transfer's TAC covers.
inline std::string transferTacData(const TransferInputs& in) {
  return in.PCode + signedAmount(in.amount) + in.FdId + in.FdChkCode + in.ServerDateTime + in.InAccountNo +
         in.AccountNo;
}

// What a transaction sealed for the bank.
struct Sealed {
  std::string data;             // what the card's TAC covers
  uint32_t seqNo;               // the card's sequence number before it
  std::vector<uint8_t> tacKey;  // the card's TAC key
  std::string sessionKey;       // the session's plain key
  std::string account;          // the paying account
};

// The card's sequence number and TAC over the data, and the three MACs under
// the session key: of the account, of the TAC and of the key itself.
inline void expectSealedResults(const Sealed& s) {
  char seq[9];
  std::snprintf(seq, sizeof seq, "%08u", s.seqNo);
  const std::string tac = bank_side::cardTac(s.tacKey, s.data);
  EXPECT_EQ(cardContext.IccSeqNo.view(), seq);
  EXPECT_EQ(cardContext.TAC.view(), tac);
  EXPECT_EQ(cardContext.EncOutAccountNo.view(), bank_side::mac(s.sessionKey, s.account));
  EXPECT_EQ(cardContext.EncTAC.view(), bank_side::mac(s.sessionKey, tac));
  EXPECT_EQ(cardContext.SessionTAC.view(), bank_side::mac(s.sessionKey, s.sessionKey));
}

}  // namespace test_support
