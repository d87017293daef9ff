// The end of every TAC transaction: the card's answer cut into IccSeqNo and
// TAC, then the sealing step (MACs of the payer account, the TAC and the
// session key under the session key).
#pragma once

#include <optional>

#include "card_response.h"
#include "fixed_text.h"

class CRijndael;

// The card's answer to the TAC command.
struct TacAnswer {
  FixedText<9> IccSeqNo;  // bytes 1 to 8 as characters, up to a zero byte
  FixedText<17> TAC;      // bytes 11 to 18 as 16 upper-case hex digits
};

namespace txn {

// The card's answer to the TAC command cut into its fields; none, when it is
// too short to hold the sequence number and the whole TAC.
std::optional<TacAnswer> cutTacAnswer(const CardResponse& response);

// Writes IccSeqNo and TAC of the answer and EncOutAccountNo, EncTAC and
// SessionTAC together, the MACs under the session key's schedule; false, and
// nothing written, when a MAC could not be made.
bool sealTac(const TacAnswer& answer, CRijndael& sessionCipher);

}  // namespace txn
