#include "card_watch.h"

namespace dlg {

int32_t CardWatch::CheckCardInsert() {
  ReaderState.szReader = readerName_.c_str();
  ReaderState.pvUserData = nullptr;
  ReaderState.dwCurrentState = SCARD_STATE_UNAWARE;  // so the query answers at once
  // Its status is not examined: on failure the event state of the last query stands.
  (void)SCardGetStatusChange(context_, INFINITE, &ReaderState, 1);
  ReaderState.dwCurrentState = ReaderState.dwEventState;
  return (ReaderState.dwEventState & SCARD_STATE_PRESENT) ? kCardPresent : kCardAbsent;
}

int32_t CardWatch::open() {
  timer1 = 0;
  CheckCardInsertStatus.fill(kNothingRecorded);
  // A new dialog does not inherit the last dialog's reading.
  ReaderState.dwEventState = 0;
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
