// The inputs of a valid transfer as a bank page sets them, and the results of
// an earlier transaction that a failed one must leave alone: one set for the
// unit and pcscd tiers and the benchmark.
#pragma once

#include <string>

#include "card_context.h"
#include "card_properties.h"

namespace test_support {

struct TransferInputs {
  std::string PCode = "2500";
  std::string amount = "1500";  // handed to card_put_Amount
  std::string FdId = "12345678";
  std::string FdChkCode = "87654321";
  std::string ServerDateTime = "20240501093000";
  std::string InBankNo = "00800000";
  std::string InAccountNo = "0080444455556666";
  std::string AccountNo = "0050123456789012";  // the default card's first account
  std::string FeeType = "12345";
  std::string FeeName = "TAX";
  std::string MerchantId = "MERCHANT-000000000000000000001";
};

inline void setInputs(const TransferInputs& in) {
  CardContext& c = cardContext;
  c.PCode.set(in.PCode);
  card_put_Amount(in.amount.c_str());
  c.FdId.set(in.FdId);
  c.FdChkCode.set(in.FdChkCode);
  c.ServerDateTime.set(in.ServerDateTime);
  c.InBankNo.set(in.InBankNo);
  c.InAccountNo.set(in.InAccountNo);
  c.TxnAccountNo.set(in.AccountNo);
  c.FeeType.set(in.FeeType);
  c.FeeName.set(in.FeeName);
  c.MerchantId.set(in.MerchantId);
}

// The five results a transaction writes, as an earlier one left them.
inline constexpr const char* kEarlierResults[] = {"EARLIER-TAC", "EARLIER", "EARLIER-ACCOUNT", "EARLIER-ENCTAC",
                                                  "EARLIER-SESSION"};

inline void setEarlierResults() {
  CardContext& c = cardContext;
  c.TAC.set(kEarlierResults[0]);
  c.IccSeqNo.set(kEarlierResults[1]);
  c.EncOutAccountNo.set(kEarlierResults[2]);
  c.EncTAC.set(kEarlierResults[3]);
  c.SessionTAC.set(kEarlierResults[4]);
}

// The results that are no longer the earlier ones, by name; "" when all are.
inline std::string changedEarlierResults() {
  const CardContext& c = cardContext;
  const std::string_view now[] = {c.TAC.view(), c.IccSeqNo.view(), c.EncOutAccountNo.view(), c.EncTAC.view(),
                                  c.SessionTAC.view()};
  const char* names[] = {"TAC", "IccSeqNo", "EncOutAccountNo", "EncTAC", "SessionTAC"};
  std::string changed;
  for (std::size_t i = 0; i < std::size(now); ++i)
    if (now[i] != kEarlierResults[i]) changed += std::string(changed.empty() ? "" : ", ") + names[i];
  return changed;
}

}  // namespace test_support
