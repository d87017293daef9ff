/*
 * Takes the card's answer to the TAC command from RecvBuffer to the result fields of cardContext
 * in three calls: the length test, the cut into a TacAnswer, then the seal. The cut does no length
 * test of its own and must come before another card exchange overwrites RecvBuffer.
 */
#include "card_seal.h"

#include <cstring>

#include "browser_memory.h"
#include "card_access.h"
#include "card_context.h"
#include "card_operations.h"
#include "hex_text.h"

namespace {
constexpr int kSeqNoAt = 1;
constexpr int kSeqNoLength = 8;
constexpr int kTacAt = 11;
constexpr int kTacLength = 8;
}  // namespace

// The last byte cut is byte 18, so 11 + 8 = 19 bytes must be there.
bool card_TacAnswerWhole() { return card_ResponseHolds(kTacAt + kTacLength); }

bool card_CutTacAnswer(TacAnswer* answer) {
  uint8_t* seqNo = GetValues(cardContext.RecvBuffer, kSeqNoAt, kSeqNoLength);  // zero-terminated
  char* tac = ByteToStr(kTacLength, cardContext.RecvBuffer + kTacAt);
  const bool ok = seqNo && tac;
  if (ok) {
    answer->IccSeqNo.set(reinterpret_cast<const char*>(seqNo));
    answer->TAC.set(tac);
  }
  NPN_MemFree(seqNo);
  NPN_MemFree(tac);
  return ok;
}

// All three MACs are made before the first field is written, so a failure leaves cardContext
// unchanged. card_SelfMAC returns null for a cipher without a key, so card_calcSessionKey must
// have succeeded first.
bool card_SealTAC(const TacAnswer& answer, CRijndael& sessionCipher) {
  char* account = card_SelfMAC(sessionCipher, cardContext.TxnAccountNo.c_str());
  char* tac = card_SelfMAC(sessionCipher, answer.TAC.c_str());
  char* session = card_SelfMAC(sessionCipher, cardContext.SessionKey.c_str());
  const bool ok = account && tac && session;
  if (ok) {
    cardContext.IccSeqNo.set(answer.IccSeqNo.view());
    cardContext.TAC.set(answer.TAC.view());
    cardContext.EncOutAccountNo.set_cut(account);
    cardContext.EncTAC.set_cut(tac);
    cardContext.SessionTAC.set_cut(session);
  }
  NPN_MemFree(account);
  NPN_MemFree(tac);
  NPN_MemFree(session);
  return ok;
}
