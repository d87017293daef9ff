#include "card_properties.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "card_context.h"

namespace {

// The first width characters, blank-padded to exactly width.
template <std::size_t N>
bool fixedWidthPut(FixedText<N>& field, const char* text, std::size_t width) {
  if (!props::textAccepted(text)) return false;
  std::string shaped(std::string_view(text).substr(0, width));
  shaped.resize(width, ' ');
  return field.set(shaped);
}

// The 14 characters a transaction signs: the text zero-padded on the left
// to 12 characters (longer ones unchanged), then "00".
std::string shapedAmount(std::string_view text) {
  std::string shaped = text.size() >= 12 ? std::string(text) : std::string(12 - text.size(), '0') + std::string(text);
  return shaped + "00";
}

bool allDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool card_put_ID(const char* text) { return fixedWidthPut(cardContext.custId, text, 16); }

bool card_put_CTelNo(const char* text) { return fixedWidthPut(cardContext.CTelNo, text, 10); }

bool card_put_Amount(const char* text) {
  if (!text) return false;
  if (std::strlen(text) >= 15) return false;
  cardContext.AmountText.set(text);
  return cardContext.Amount.set(shapedAmount(text));
}

bool txn::amountValid() {
  const std::string_view written = cardContext.AmountText.view();
  if (written.empty() || written.size() > 12 || !allDigits(written)) return false;
  // The signed form is this text's, not one written around the setter.
  return cardContext.Amount == shapedAmount(written);
}

bool card_put_ReaderInsert(const char*) { return false; }

int32_t card_get_ApplyType() { return 0; }
