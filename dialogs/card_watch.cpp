#include "card_watch.h"

namespace dlg {

int32_t CardWatch::CheckCardInsert() {
  return presence_ && presence_(reading_) ? kCardPresent : kCardAbsent;
}

int32_t CardWatch::open() {
  lastIndex_ = 0;
  history_.fill(kNothingRecorded);
  // A new dialog does not inherit the last dialog's reading.
  reading_ = 0;
  history_[0] = CheckCardInsert();
  return history_[0];
}

CardWatch::Step CardWatch::step() {
  const int32_t now = CheckCardInsert();
  if (now == history_[lastIndex_]) return Step::Unchanged;
  // Once the history is full, later changes overwrite its last entry: the
  // watch keeps comparing with the latest state and never writes past the end.
  if (lastIndex_ < kHistorySize - 1) ++lastIndex_;
  history_[lastIndex_] = now;
  return lastIndex_ == 2 ? Step::ConfirmNow : Step::Changed;
}

}  // namespace dlg
