// The card application's commands, built in one place: the operations and
// the PIN-pad windows send these and type out none of their own.
#pragma once

#include <string_view>

#include "card_outcome.h"
#include "fixed_text.h"
#include "pin_block.h"

// A command as hex-text fields, two digits a byte; an empty Lc, Data or Le is
// absent. Wiped when it goes: it may carry a PIN block or a key.
struct CardApdu {
  FixedText<3> CLA, INS, P1, P2, Lc, Le;
  FixedText<511> Data;  // up to 255 bytes

  CardApdu() = default;
  CardApdu(const CardApdu&) = default;
  CardApdu& operator=(const CardApdu&) = default;
  ~CardApdu() { Data.wipe(); }
};

// The files of the card application, by their 4 hex digits.
inline constexpr const char* kFileCardData = "1001";   // issuer, remark, own accounts
inline constexpr const char* kFilePayees = "1002";     // pre-registered payee pairs
inline constexpr const char* kFileTacLog = "1080";     // the card's recent TACs
inline constexpr const char* kFilePin = "00C2";        // the PIN, record 1
inline constexpr const char* kFileActivation = "0002";  // the PIN file's first SELECT in activation

// The keys EXTERNAL AUTHENTICATE proves (its P2).
enum class CardKey { Activation, PinAndData };

namespace apdu {

// SELECT of the card application by its name.
CardApdu selectApplication();
// SELECT of an elementary file by its 4 hex digits.
CardApdu selectFile(const char* fileId);
// READ RECORD number record (1 to 255) of the selected file.
CardApdu readRecord(int record);
// READ BINARY of length bytes (1 to 255) from the selected file.
CardApdu readBinary(int length);
// VERIFY with a PIN block.
CardApdu verify(const PinBlock& block);
// VERIFY without data (CLA 80): the reader takes the PIN on its own keys.
CardApdu verifyOnReader();
// The PIN-pad reader's own change: it asks for the old and the new PIN.
CardApdu changeOnReader();
// WRITE RECORD number record of the selected file with bytes bytes of hex data.
CardApdu writeRecord(int record, int bytes, const char* dataHex);
// WRITE RECORD 1 of the PIN file with a PIN block.
CardApdu writePin(const PinBlock& block);
// The TAC command over text, each character sent as its own code; Lc is its
// length. Empty Data when the text is longer than 255 bytes.
CardApdu tac(std::string_view text);
// GET CHALLENGE of 8 bytes.
CardApdu challenge();
// EXTERNAL AUTHENTICATE with 8 bytes of hex key.
CardApdu externalAuthenticate(CardKey key, const char* keyHex);
// RESET RETRY COUNTER of a file.
CardApdu resetRetryCounter(const char* fileId);

}  // namespace apdu

// Sends a built command (card_access.h has the exchange itself).
CardOutcome TransmitCommand(const CardApdu& command);
