/*
 * Builds the strings a confirmation window shows, keeping no state between calls. Account and date
 * texts pass through card_SealedText, which escapes what is not printable ASCII, while amounts are
 * grouped in thousands.
 */
#include "card_display_text.h"

std::string card_SealedText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a typed "\x41" shows as "\x5Cx41" and cannot pass for an
    // escaped byte.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

std::string card_AccountDisplay(std::string_view bankNo, std::string_view accountNo) {
  // Cut before escaping: three characters of the input, which may show as up to twelve.
  std::string text = card_SealedText(bankNo.substr(0, 3));
  text += '/';
  text += card_SealedText(accountNo);
  return text;
}

std::string card_DateDisplay(std::string_view t) {
  if (t.size() != 14 || card_SealedText(t) != t) return card_SealedText(t);
  std::string text;
  text.reserve(19);
  text.append(t.substr(0, 4)).append("/").append(t.substr(4, 2)).append("/").append(t.substr(6, 2));
  text.append(" ").append(t.substr(8, 2)).append(":").append(t.substr(10, 2)).append(":").append(t.substr(12, 2));
  return text;
}

std::string card_AmountDisplay(std::string_view signedAmount) {
  if (signedAmount.size() != 14) return std::string(signedAmount);
  // The last two are the "00" below the unit; page "1500" and "0001500" sign
  // the same digits, so they show the same.
  std::string_view digits = signedAmount.substr(0, 12);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: "1234567" gets one at i = 1 (6 left)
    // and i = 4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}
