// The card re-insertion watch of the confirmation dialogs: the confirm button
// is enabled once the card's state has changed twice (pulled out and put
// back). The dialogs know no card: the presence query is handed in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace dlg {

inline constexpr int32_t kCardPresent = 0;
inline constexpr int32_t kCardAbsent = 1;
inline constexpr int32_t kNothingRecorded = 9;

// Is a card in the watched reader? Asked without waiting. reading is the
// query's own, carried from one call to the next and 0 at each opening, so a
// new window does not inherit the last window's reading.
using CardPresence = std::function<bool(uint32_t& reading)>;

class CardWatch {
 public:
  static constexpr int kHistorySize = 5;

  enum class Step {
    Unchanged,    // the state recorded last; the countdown label may show the count
    Changed,      // a change recorded
    ConfirmNow,   // the second change: enable the confirm button
  };

  // Without a presence query the watch sees no card.
  void setPresence(CardPresence presence) { presence_ = std::move(presence); }

  // kCardPresent when a card is in the watched reader, kCardAbsent when not.
  int32_t CheckCardInsert();

  // At opening: a fresh history and the first reading, which it returns.
  int32_t open();
  // At every tick.
  Step step();

  const std::array<int32_t, kHistorySize>& history() const { return history_; }
  int lastIndex() const { return lastIndex_; }

 private:
  CardPresence presence_;
  uint32_t reading_ = 0;  // the presence query's reading, as the last query left it
  std::array<int32_t, kHistorySize> history_{};
  int lastIndex_ = 0;
};

}  // namespace dlg
