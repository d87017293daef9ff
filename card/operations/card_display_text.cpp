#include "card_display_text.h"

#include "hex.h"

namespace {

void escapeBytes(std::string& shown, std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    shown += "\\x" + card_HexText(&byte, 1);
  }
}

bool printableAscii(char c) { return c >= 0x20 && c < 0x7F && c != '\\'; }

// The length of the well-formed UTF-8 character at the front of text, 0 when none.
std::size_t characterLength(std::string_view text, char32_t* code) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t length = 0;
  char32_t value = 0, least = 0;
  if (b(0) >= 0xC2 && b(0) <= 0xDF) {
    length = 2, value = b(0) & 0x1F, least = 0x80;
  } else if (b(0) >= 0xE0 && b(0) <= 0xEF) {
    length = 3, value = b(0) & 0x0F, least = 0x800;
  } else if (b(0) >= 0xF0 && b(0) <= 0xF4) {
    length = 4, value = b(0) & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (b(i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

// C1 controls, and the characters that hide, break or turn the text around them.
bool controlOrDirection(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

bool wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string card_SealedText(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (printableAscii(c))
      shown += c;
    else
      escapeBytes(shown, std::string_view(&c, 1));
  }
  return shown;
}

std::string card_VisibleText(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    char32_t code = 0;
    std::size_t length = printableAscii(text[0]) ? 1 : characterLength(text, &code);
    if (length == 1) {
      shown += text[0];
    } else if (length > 1 && !controlOrDirection(code)) {
      shown += text.substr(0, length);
    } else {
      length = length ? length : 1;
      escapeBytes(shown, text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return shown;
}

std::size_t card_TextColumns(std::string_view shown) {
  std::size_t columns = 0;
  while (!shown.empty()) {
    char32_t code = 0;
    const std::size_t length = characterLength(shown, &code);
    columns += length > 1 && wide(code) ? 2 : 1;
    shown.remove_prefix(length ? length : 1);
  }
  return columns;
}

std::string card_AccountDisplay(std::string_view bankNo, std::string_view accountNo) {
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
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}
