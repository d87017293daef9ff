/*
 * Turns hex text fields into a CardApdu and sends it through the CardApdu overload, marking the
 * command malformed when a field that is present does not parse.
 */
#include "hex_transmit.h"

#include "hex.h"
#include "secure_wipe.h"

namespace {

bool byteOf(const char* field, uint8_t* out) {
  if (!hex::isHexText(field, 1)) return false;
  hex::decode(field, out, 1);
  return true;
}

}  // namespace

CardResponse TransmitCommand(const char* CLA, const char* INS, const char* P1, const char* P2, const char* Lc,
                             const char* Data, const char* Le) {
  CardApdu c;
  c.malformed = !byteOf(CLA, &c.CLA) || !byteOf(INS, &c.INS) || !byteOf(P1, &c.P1) || !byteOf(P2, &c.P2);
  if (Lc) {
    uint8_t lc = 0;
    // Data must hold at least 2 x Lc hex digits; further characters are ignored.
    if (!byteOf(Lc, &lc) || !hex::isHexText(Data, lc)) {
      c.malformed = true;
    } else {
      uint8_t data[CardApdu::kMaxData];
      hex::decode(Data, data, lc);
      c.setData(std::span(data, lc));
      // The bytes may be a PIN block, so the stack copy is wiped once the command has its data.
      wipe::secureWipe(data, sizeof data);
    }
  }
  if (Le) {
    uint8_t le = 0;
    if (byteOf(Le, &le))
      c.Le = le;
    else
      c.malformed = true;
  }
  return TransmitCommand(c);
}
