// The card application's commands, built in one place: the operations and
// the PIN-pad windows send these and type out none of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "card_outcome.h"
#include "card_response.h"
#include "pin_block.h"
#include "secure_wipe.h"

// A command as bytes: the header, the data (Lc is its length, absent with
// no data) and Le when present. A command built from a text that was not the
// hex it had to be is malformed: the exchange refuses it (0x80100004) and
// sends nothing. Wiped when it goes: it may carry a PIN block or a key.
struct CardApdu {
  static constexpr std::size_t kMaxData = 255;

  uint8_t CLA = 0, INS = 0, P1 = 0, P2 = 0;
  std::optional<uint8_t> Le;
  bool malformed = false;

  CardApdu() = default;
  CardApdu(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2) : CLA(cla), INS(ins), P1(p1), P2(p2) {}
  CardApdu(const CardApdu&) = default;
  CardApdu& operator=(const CardApdu&) = default;
  ~CardApdu() { wipe::secureWipe(data_.data(), data_.size()); }

  // At most kMaxData bytes; more are refused (false) and the data is left.
  bool setData(std::span<const uint8_t> data);
  std::span<const uint8_t> data() const { return {data_.data(), length_}; }

 private:
  std::array<uint8_t, kMaxData> data_{};
  std::size_t length_ = 0;
};

// An elementary file of the card application, by its two ID bytes.
struct FileId {
  uint8_t high, low;
};

inline constexpr FileId kFileCardData{0x10, 0x01};    // issuer, remark, own accounts
inline constexpr FileId kFilePayees{0x10, 0x02};      // pre-registered payee pairs
inline constexpr FileId kFileTacLog{0x10, 0x80};      // the card's recent TACs
inline constexpr FileId kFilePin{0x00, 0xC2};         // the PIN, record 1
inline constexpr FileId kFileActivation{0x00, 0x02};  // the PIN file's first SELECT in activation

// The keys EXTERNAL AUTHENTICATE proves (its P2).
enum class CardKey { Activation, PinAndData };

namespace apdu {

// SELECT of the card application by its name.
CardApdu selectApplication();
// SELECT of an elementary file.
CardApdu selectFile(FileId file);
// READ RECORD number record (1 to 255) of the selected file.
CardApdu readRecord(int record);
// READ BINARY of length bytes (1 to 255) from the selected file.
CardApdu readBinary(int length);
// VERIFY with a PIN block (malformed when the block is not usable).
CardApdu verify(const PinBlock& block);
// The ways of having a PIN-pad reader take the PIN on its own keys, told
// apart by the reader by their form. An ordinary VERIFY without data asks the
// card how many tries are left (63 Cx), so the plain verification of reader
// type 2 (VerifyPIN), which sends no PIN, goes in the proprietary class 80
// without data; the detailed window's VERIFY keeps the ordinary form, with a
// placeholder block of all F that the reader fills with the digits typed;
// the change's placeholder, F0, has the reader ask for the old PIN and the new.
CardApdu verifyOnReader();
CardApdu verifyOnPad();
CardApdu changeOnReader();
// WRITE RECORD number record of the selected file with data.
CardApdu writeRecord(int record, std::span<const uint8_t> data);
// The same with the first bytes bytes of a page's hex text.
CardApdu writeRecord(int record, int bytes, const char* dataHex);
// WRITE RECORD 1 of the PIN file with a PIN block.
CardApdu writePin(const PinBlock& block);
// The TAC command over text, each character sent as its own code; Lc is its
// length. No data when the text is longer than 255 bytes.
CardApdu tac(std::string_view text);
// GET CHALLENGE of 8 bytes.
CardApdu challenge();
// EXTERNAL AUTHENTICATE with the first 8 bytes of the page's hex key.
CardApdu externalAuthenticate(CardKey key, const char* keyHex);
// RESET RETRY COUNTER of a file.
CardApdu resetRetryCounter(FileId file);

}  // namespace apdu

// One command/response exchange: the built command is sent and the card's
// answer handed back. A malformed command is refused (0x80100004), nothing
// sent.
CardResponse TransmitCommand(const CardApdu& command);
