// The application confirmation: labels split at runs of '&', values at every
// '&', shown in DoApplyTACDlg (card_apply_rule.h); on confirmation TAC is the
// MAC of the whole values text, separators included.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DoApplyTACDlg.h"
#include "Rijndael.h"
#include "card_apply_rule.h"
#include "card_context.h"
#include "card_display_text.h"
#include "card_mac_field.h"
#include "card_operations.h"
#include "card_setup.h"
#include "card_status.h"
#include "card_window_result.h"

namespace {

// The labels: every run of '&' separates; empty pieces are skipped.
std::vector<std::string_view> piecesOf(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t start = text.find_first_not_of('&');
    if (start == std::string_view::npos) return pieces;
    text.remove_prefix(start);
    const std::size_t end = std::min(text.find('&'), text.size());
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// The values text split at every '&': a run of them would make an empty
// field of the sealed text that the window cannot show in its row.
std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t end = text.find('&');
    fields.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return fields;
    text.remove_prefix(end + 1);
  }
}

// Every value is shown whole, as it is sealed, in a row of its own.
bool valuesShownWhole(const std::vector<std::string_view>& values) {
  if (values.size() > static_cast<std::size_t>(apply::kShownPieces)) return false;
  for (std::string_view value : values)
    if (value.empty() || !text::shownCharacters(value) || text::columns(value) > apply::kShownPieceColumns)
      return false;
  return true;
}

}  // namespace

CardOutcome card_DoApplyTAC(const char*, const char* labels, const char* values, const char* fourth) {
  CRijndael sessionCipher;
  if (const CardOutcome key = mac::sessionKey(&sessionCipher); !key.ok()) return key;
  // The code this system gives a text it cannot take (6002).
  if (!labels || !values || !fourth) return CardOutcome::program(kStatusPinTooLong);
  // Refused before the window: its TAC could not be given back whole.
  if (!mac::fits(cardContext.TAC, std::strlen(values))) return kMacDoesNotFit;
  const std::vector<std::string_view> shownValues = fieldsOf(values);
  if (!valuesShownWhole(shownValues)) return CardOutcome::program(kStatusBadApplyValues);

  DoApplyTACDlg dialog;
  dialog.settitleMsg("請確認");
  // Labels on lines 1, 3, 5 (further ones are not shown; they are not sealed
  // either), values on lines 2, 4, 6.
  const std::vector<std::string_view> shownLabels = piecesOf(labels);
  for (std::size_t i = 0; i < shownLabels.size() && i < static_cast<std::size_t>(apply::kShownPieces); ++i)
    dialog.setFieldMsg(1 + 2 * static_cast<int>(i), text::visible(shownLabels[i]));
  for (std::size_t i = 0; i < shownValues.size(); ++i)
    dialog.setFieldMsg(2 + 2 * static_cast<int>(i), shownValues[i]);
  const WindowAnswer answer = windows::answer(WindowPath::Apply, dialog.runModal());
  if (answer.then != WindowThen::GoOn) return answer.outcome;
  return mac::put(cardContext.TAC, sessionCipher, values);
}
