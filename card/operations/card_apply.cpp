// The application confirmation: labels and values, each text split at runs of
// '&', shown in DoApplyTACDlg; on confirmation TAC is the MAC of the whole
// values text, separators included.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "DoApplyTACDlg.h"
#include "Rijndael.h"
#include "card_context.h"
#include "card_mac_field.h"
#include "card_operations.h"
#include "card_setup.h"
#include "card_status.h"
#include "card_window_result.h"

namespace {

constexpr int kPairs = 3;  // further pieces are not shown

// Gives the first three pieces of text to the dialog's lines firstLine,
// firstLine + 2, firstLine + 4. Every run of '&' separates; empty pieces are skipped.
void showPieces(DoApplyTACDlg& dialog, std::string_view text, int firstLine) {
  int shown = 0;
  while (shown < kPairs) {
    const std::size_t start = text.find_first_not_of('&');
    if (start == std::string_view::npos) return;
    text.remove_prefix(start);
    const std::size_t end = std::min(text.find('&'), text.size());
    dialog.setFieldMsg(firstLine + 2 * shown, text.substr(0, end));
    text.remove_prefix(end);
    ++shown;
  }
}

}  // namespace

CardOutcome card_DoApplyTAC(const char*, const char* labels, const char* values, const char* fourth) {
  CRijndael sessionCipher;
  if (const CardOutcome key = card_calcSessionKey(&sessionCipher); !key.ok()) return key;
  // The code this system gives a text it cannot take (6002).
  if (!labels || !values || !fourth) return CardOutcome::program(kStatusPinTooLong);
  // Refused before the window: its TAC could not be given back whole.
  if (!card_MacFits(cardContext.TAC, std::strlen(values))) return kMacDoesNotFit;

  DoApplyTACDlg dialog;
  dialog.settitleMsg("請確認");
  showPieces(dialog, labels, 1);
  const std::string copy(values);
  showPieces(dialog, copy, 2);
  const WindowAnswer answer = card_WindowAnswer(WindowPath::Apply, dialog.runModal());
  if (answer.then != WindowThen::GoOn) return answer.outcome;
  return card_PutMac(cardContext.TAC, sessionCipher, values);
}
