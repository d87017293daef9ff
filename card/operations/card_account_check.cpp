// Does a 16-byte field hold an account, and is an account the card's own?
#include <string_view>

#include "card_context.h"
#include "card_operations.h"

bool accounts::holdsAccount(const char* field16) {
  if (!field16) return false;
  int spaces = 0, zeroBytes = 0, zeroDigits = 0;
  for (int i = 0; i < 16; ++i) {
    const char c = field16[i];
    if (c == ' ')
      ++spaces;
    else if (c == '\0')
      ++zeroBytes;
    else if (c == '0')
      ++zeroDigits;
    else
      break;
  }
  // Only a field wholly of one filler is empty; mixed fillers count as an account.
  return spaces < 16 && zeroBytes < 16 && zeroDigits < 16;
}

bool accounts::isCardsOwn(const char* account) {
  if (cardContext.IssuerBankNo == "95100000") return true;
  const std::string_view text = account ? account : "";
  for (const auto& slot : cardContext.AccountNo)
    if (slot == text) return true;
  return false;
}
