// The card-presence query and the card re-insertion watch of the
// confirmation dialogs: the confirm button is enabled once the card's state
// has changed twice (pulled out and put back).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "card_access.h"

namespace dlg {

inline constexpr int32_t kCardPresent = 0;
inline constexpr int32_t kCardAbsent = 1;
inline constexpr int32_t kNothingRecorded = 9;

class CardWatch {
 public:
  static constexpr int kHistorySize = 5;

  enum class Step {
    Unchanged,    // the state recorded last; the countdown label may show the count
    Changed,      // a change recorded
    ConfirmNow,   // the second change: enable the confirm button
  };

  void setReaderName(std::string name) { readerName_ = std::move(name); }
  void setContext(CardReaderContext context) { context_ = context; }

  // 0 when a card is in the watched reader, 1 when not. Asks the reader's
  // present state without waiting. A failed query leaves the previous
  // reading, which at the first query of a watch reads as no card.
  int32_t CheckCardInsert();

  // At opening: a fresh history and the first reading, which it returns.
  int32_t open();
  // At every tick.
  Step step();

  const std::array<int32_t, kHistorySize>& history() const { return CheckCardInsertStatus; }
  int lastIndex() const { return timer1; }

 private:
  std::string readerName_;
  CardReaderContext context_ = 0;
  uint32_t ReaderState = 0;  // the reader's state as the last query left it
  std::array<int32_t, kHistorySize> CheckCardInsertStatus{};
  int timer1 = 0;
};

}  // namespace dlg
