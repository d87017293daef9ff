#include "card_display_text.h"

#include <cstdio>

std::string card_AccountDisplay(std::string_view bankNo, std::string_view accountNo) {
  std::string text(bankNo.substr(0, 3));
  text += '/';
  text += accountNo;
  return text;
}

std::string card_DateDisplay(std::string_view t) {
  if (t.size() != 14) return std::string(t);
  std::string text;
  text.reserve(19);
  text.append(t.substr(0, 4)).append("/").append(t.substr(4, 2)).append("/").append(t.substr(6, 2));
  text.append(" ").append(t.substr(8, 2)).append(":").append(t.substr(10, 2)).append(":").append(t.substr(12, 2));
  return text;
}

std::string card_AmountDisplay(int32_t amount) {
  char decimal[20];
  std::snprintf(decimal, sizeof decimal, "%d", amount);
  const std::string_view all(decimal);
  // The sign stays in front of the digits, never a group of its own.
  const std::size_t signs = all.front() == '-' ? 1 : 0;
  const std::string_view digits = all.substr(signs);
  std::string text(all.substr(0, signs));
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}
