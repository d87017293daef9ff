#include "card_display_text.h"

#include <iterator>

#include "hex.h"

namespace {

void escapeBytes(std::string& shown, std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    shown += "\\x" + hex::text(&byte, 1);
  }
}

// The length of the well-formed UTF-8 character at the front of text, 0 when none.
std::size_t characterLength(std::string_view text, char32_t* code) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t length = 0;
  char32_t value = 0, least = 0;
  if (b(0) < 0x80) {
    *code = b(0);
    return 1;
  } else if (b(0) >= 0xC2 && b(0) <= 0xDF) {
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

// The columns of a shown character, 0 for any other.
std::size_t shownColumns(char32_t c) {
  for (std::size_t i = 0; i < kShownRangeCount; ++i)
    if (c >= kShownRanges[i].first && c <= kShownRanges[i].last) return kShownRanges[i].columns;
  return 0;
}

// text with each character for which keep is false as the \xNN of its bytes.
template <typename Keep>
std::string escaped(std::string_view text, Keep keep) {
  std::string shown;
  while (!text.empty()) {
    char32_t code = 0;
    std::size_t length = characterLength(text, &code);
    if (length > 0 && keep(code)) {
      shown += text.substr(0, length);
    } else {
      length = length ? length : 1;
      escapeBytes(shown, text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace

// Ranges end where the windows' font (WenQuanYi Zen Hei Mono) ends them: a
// character it lacks would draw as a box of another width. The compatibility
// ideographs are left out, since normalising turns them into others.
const ShownRange kShownRanges[] = {
    {0x0020, 0x007E, 1, "printable ASCII"},
    {0x3041, 0x3096, 2, "hiragana"},
    {0x309B, 0x309F, 2, "kana marks (spacing)"},
    {0x30A0, 0x30FE, 2, "katakana"},
    {0x3105, 0x312D, 2, "bopomofo"},
    {0x3400, 0x4DB5, 2, "CJK ideographs, extension A"},
    {0x4E00, 0x9FCB, 2, "CJK ideographs"},
    {0xAC00, 0xD7A3, 2, "Hangul syllables"},
    {0xFF01, 0xFF5E, 2, "full-width ASCII forms"},
};
const std::size_t kShownRangeCount = std::size(kShownRanges);

bool text::shownCharacters(std::string_view text) {
  while (!text.empty()) {
    char32_t code = 0;
    const std::size_t length = characterLength(text, &code);
    if (length == 0 || shownColumns(code) == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string text::sealed(std::string_view text) {
  return escaped(text, [](char32_t c) { return shownColumns(c) > 0; });
}

std::string text::visible(std::string_view text) {
  return escaped(text, [](char32_t c) { return c != '\\' && shownColumns(c) > 0; });
}

std::size_t text::columns(std::string_view shown) {
  std::size_t columns = 0;
  while (!shown.empty()) {
    char32_t code = 0;
    const std::size_t length = characterLength(shown, &code);
    columns += length > 0 && shownColumns(code) > 0 ? shownColumns(code) : 1;
    shown.remove_prefix(length ? length : 1);
  }
  return columns;
}

std::string text::accountDisplay(std::string_view bankNo, std::string_view accountNo) {
  std::string text = text::sealed(bankNo.substr(0, 3));
  text += '/';
  text += text::sealed(accountNo);
  return text;
}

std::string text::dateDisplay(std::string_view t) {
  if (t.size() != 14 || text::sealed(t) != t) return text::sealed(t);
  std::string text;
  text.reserve(19);
  text.append(t.substr(0, 4)).append("/").append(t.substr(4, 2)).append("/").append(t.substr(6, 2));
  text.append(" ").append(t.substr(8, 2)).append(":").append(t.substr(10, 2)).append(":").append(t.substr(12, 2));
  return text;
}

std::string text::amountDisplay(std::string_view signedAmount) {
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
