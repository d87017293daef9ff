// A card command as the caller gives it to a PIN-pad dialog: seven hex-text
// fields, each copied (at most 254 characters); an empty field is absent.
#pragma once

#include <cstdint>

#include "fixed_text.h"

namespace dlg {

struct CardCommand {
  FixedText<255> CLA, INS, P1, P2, LC, Data, LE;

  static void copy(FixedText<255>& field, const char* text) {
    if (text) {
      field.set_cut(text);
    } else {
      field.clear();
    }
  }

  // Through TransmitCommand; the response is left in RecvBuffer.
  int32_t transmit() const;
};

}  // namespace dlg
