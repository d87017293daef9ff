// How a window's run ends. The windows only answer: what an answer means for
// the card is the operations' one table of window results.
#pragma once

namespace dlg {

enum class Result {
  Confirmed,     // the confirm button
  Cancelled,     // the cancel button
  TimedOut,      // the countdown ran out
  NoCard,        // no card in the watched reader at opening: no window was shown
  Exchanged,     // a PIN-pad window's third tick ran the exchange handed in
  RendererLost,  // the window could not be shown, or stopped being shown
};

// Every result, for tables that must cover them all.
inline constexpr Result kEveryResult[] = {Result::Confirmed, Result::Cancelled, Result::TimedOut,
                                          Result::NoCard,    Result::Exchanged, Result::RendererLost};

}  // namespace dlg
