// The on-screen input: digits typed on the keypad window into Value, and
// their MAC into ValueTAC.
#include <string>

#include "DoInputDlg.h"
#include "Rijndael.h"
#include "card_context.h"
#include "card_display_text.h"
#include "card_mac_field.h"
#include "card_operations.h"
#include "card_setup.h"
#include "card_status.h"
#include "card_window_result.h"

CardOutcome card_DoInput() {
  CRijndael sessionCipher;
  const CardOutcome key = mac::sessionKey(&sessionCipher);
  if (!key.ok()) return key;

  DoInputDlg dialog;
  const WindowAnswer answer = windows::answer(WindowPath::Input, dialog.runModal());
  if (answer.then != WindowThen::GoOn) return answer.outcome;

  const std::string& input = dialog.getInput();
  if (input.empty()) {
    cardContext.Value.clear();
    cardContext.ValueTAC.clear();
    return key;
  }
  // The keypad types digits only; anything else would be sealed unseen.
  if (!text::shownCharacters(input)) return CardOutcome::program(kStatusPinTooLong);
  // Both fields or neither: a refused MAC leaves Value as it was too.
  Text255 mac;
  const CardOutcome sealed = mac::put(mac, sessionCipher, input.c_str());
  if (!sealed.ok()) return sealed;
  cardContext.Value.set(input);
  cardContext.ValueTAC = mac;
  return sealed;
}
