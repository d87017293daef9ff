#include "card_watch.h"

namespace dlg {

int32_t CardWatch::CheckCardInsert() {
  return presence_ && presence_(ReaderState) ? kCardPresent : kCardAbsent;
}

int32_t CardWatch::open() {
  timer1 = 0;
  CheckCardInsertStatus.fill(kNothingRecorded);
  // A new dialog does not inherit the last dialog's reading.
  ReaderState = 0;
  CheckCardInsertStatus[0] = CheckCardInsert();
  return CheckCardInsertStatus[0];
}

CardWatch::Step CardWatch::step() {
  const int32_t now = CheckCardInsert();
  if (now == CheckCardInsertStatus[timer1]) return Step::Unchanged;
  // Once the history is full, later changes overwrite its last entry: the
  // watch keeps comparing with the latest state and never writes past the end.
  if (timer1 < kHistorySize - 1) ++timer1;
  CheckCardInsertStatus[timer1] = now;
  return timer1 == 2 ? Step::ConfirmNow : Step::Changed;
}

}  // namespace dlg
