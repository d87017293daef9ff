// The on-screen input: digits typed on the keypad window into Value, and
// their MAC into ValueTAC.
#include <string>

#include "DoInputDlg.h"
#include "Rijndael.h"
#include "card_context.h"
#include "card_mac_field.h"
#include "card_operations.h"
#include "card_setup.h"

bool card_DoInput(int64_t* status) {
  CRijndael sessionCipher;
  *status = card_pcsc_stringify_error(card_calcSessionKey(&sessionCipher));
  if (*status != kStatusSuccess) return true;

  DoInputDlg dialog;
  const int32_t result = dialog.runModal();
  if (result == dlg::kCancelled) {
    *status = card_pcsc_stringify_error(kStatusUserCancel);
    return true;
  }
  if (result != dlg::kConfirmed) return true;

  const std::string& input = dialog.getInput();
  if (input.empty()) {
    cardContext.Value.clear();
    cardContext.ValueTAC.clear();
    return true;
  }
  // Both fields or neither: a refused MAC leaves Value as it was too.
  Text255 mac;
  *status = card_pcsc_stringify_error(card_PutMac(mac, sessionCipher, input.c_str()));
  if (*status != kStatusSuccess) return true;
  cardContext.Value.set(input);
  cardContext.ValueTAC = mac;
  return true;
}
