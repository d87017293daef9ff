// How a window's run ends. The windows only answer: what an answer means for
// the card is the operations' one table of window results.
#pragma once

namespace dlg {

enum class Result {
  Confirmed,     // the confirm button
  Cancelled,     // the cancel button
  TimedOut,      // the countdown ran out
  NoCard,        // no card in the watched reader at opening: no window was shown
  Shown,         // a PIN-pad window is up and drawn, for its caller to talk to the card
  RendererLost,  // the window could not be shown, or stopped being shown
};

// Every result, for tables that must cover them all.
inline constexpr Result kEveryResult[] = {Result::Confirmed, Result::Cancelled, Result::TimedOut,
                                          Result::NoCard,    Result::Shown,     Result::RendererLost};

}  // namespace dlg
