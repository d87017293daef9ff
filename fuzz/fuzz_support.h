// What the fuzz targets share: a folder of the run's own, the bank's
// settings, a card session on the PC/SC double with the headless toolkit on
// virtual time, its options from one byte of the input, and a reader of the
// input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {
class VirtualCard;
}
namespace tk::headless {
class HeadlessBackend;
}

namespace fuzz {

// A folder of this process (mkdtemp), removed at exit.
const std::string& workDir();
// A settings file with a key pool, the session key's head "ATM" and the
// allowed domain bank.example, made the settings of this process.
void useBankSettings();

// The input taken from the front.
class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
  // Up to the separator (dropped) or the end.
  std::string upTo(uint8_t separator);
  std::string rest();

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// One vector through MainFun: each word and the answer buffer in memory of
// their exact size, so that a read or write past them is caught; argc may
// differ from the words' count (the entries past the words are a closing
// empty text).
std::string runVector(const std::vector<std::string>& words, int argc);
inline std::string runVector(const std::vector<std::string>& words) {
  return runVector(words, static_cast<int>(words.size()) + 1);
}

// A card session on the PC/SC double: a fresh context, the headless toolkit
// on virtual time, the default virtual card in reader 0, and (when asked)
// the driver and card connected and a bank session's values set through
// MainFun, so that the transactions get past their checks.
class CardSession {
 public:
  struct Options {
    bool cardIn = true;
    bool connected = true;
    int readerType = 1;  // 2 and 3: the card behind a PIN pad
    uint8_t padAnswer = 0;  // the pad customer: bit 0 cancels the PIN, bit 1 cancels the confirmation
  };
  // The options from one byte: bit 0 the card in, bit 1 connected, bits 2-3
  // the reader type (1 + their value % 3), bits 4-7 the pad customer.
  static Options optionsFrom(uint8_t flags);

  explicit CardSession(const Options& options);
  ~CardSession();
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  vcard::VirtualCard& card() { return *card_; }
  tk::headless::HeadlessBackend& ui() { return *ui_; }

 private:
  tk::headless::HeadlessBackend* ui_ = nullptr;
  std::unique_ptr<vcard::VirtualCard> card_;
};

}  // namespace fuzz
