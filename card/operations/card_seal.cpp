#include "card_seal.h"

#include <cstring>
#include <optional>
#include <string>

#include "card_access.h"
#include "card_context.h"
#include "card_operations.h"
#include "hex.h"

namespace {
constexpr int kSeqNoAt = 1;
constexpr int kSeqNoLength = 8;
constexpr int kTacAt = 11;
constexpr int kTacLength = 8;
}  // namespace

std::optional<TacAnswer> txn::cutTacAnswer(const CardResponse& response) {
  if (!response.holds(kTacAt + kTacLength)) return std::nullopt;
  TacAnswer answer;
  answer.IccSeqNo.set(response.text(kSeqNoAt, kSeqNoLength));
  answer.TAC.set(hex::text(response.data().data() + kTacAt, kTacLength));
  return answer;
}

bool txn::sealTac(const TacAnswer& answer, CRijndael& sessionCipher) {
  const std::optional<std::string> account = mac::selfMac(sessionCipher, cardContext.TxnAccountNo.c_str());
  const std::optional<std::string> tac = mac::selfMac(sessionCipher, answer.TAC.c_str());
  const std::optional<std::string> session = mac::selfMac(sessionCipher, cardContext.SessionKey.c_str());
  const bool ok = account && tac && session;
  if (ok) {
    cardContext.IccSeqNo.set(answer.IccSeqNo.view());
    cardContext.TAC.set(answer.TAC.view());
    cardContext.EncOutAccountNo.set_cut(*account);
    cardContext.EncTAC.set_cut(*tac);
    cardContext.SessionTAC.set_cut(*session);
  }
  return ok;
}
