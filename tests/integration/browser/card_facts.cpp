/*
 * Cuts the text a page is expected to show out of a card profile's fixed-width records. A missing
 * record gives an empty string and a short one gives whatever it holds.
 */
#include "card_facts.h"

#include "hex_bytes.h"

namespace {

// The text of a record's data after its two header bytes.
std::string field(const std::vector<vcard::Bytes>& records, size_t index, size_t offset, size_t length) {
  if (index >= records.size()) return {};
  const vcard::Bytes& r = records[index];
  std::string out;
  // Offset 8 with length 16 copies bytes 10 to 25.
  for (size_t i = 2 + offset; i < r.size() && i < 2 + offset + length; ++i) out += static_cast<char>(r[i]);
  return out;
}

}  // namespace

CardFacts cardFacts(const vcard::CardProfile& profile) {
  CardFacts f;
  f.cardNo = test_support::hexOf(profile.identity);
  f.issuer = field(profile.records1001, 0, 0, 8);
  for (size_t slot = 0; slot < 8; ++slot) {
    f.accounts.push_back(field(profile.records1001, slot + 2, 0, 16));
    f.payeeBanks.push_back(field(profile.records1002, slot, 0, 8));
    f.payeeAccounts.push_back(field(profile.records1002, slot, 8, 16));
  }
  return f;
}
