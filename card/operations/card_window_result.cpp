#include "card_window_result.h"

#include "card_status.h"

namespace {

using dlg::Result;

struct WindowRow {
  WindowPath path;
  Result result;
  WindowAnswer answer;
};

constexpr WindowAnswer kGoOn{CardOutcome::success(), WindowThen::GoOn, false};
constexpr WindowAnswer kCancel{CardOutcome::program(kStatusUserCancel), WindowThen::End, false};
constexpr WindowAnswer kTimeout{CardOutcome::program(kStatusUserTimeout), WindowThen::End, false};

// The one table of window results.
constexpr WindowRow kWindowResults[] = {
    {WindowPath::Confirm, Result::Confirmed, kGoOn},
    {WindowPath::Confirm, Result::Cancelled, kCancel},
    {WindowPath::Confirm, Result::TimedOut, kTimeout},
    {WindowPath::Confirm, Result::NoCard, {CardOutcome::program(kStatusNotConnected), WindowThen::Again, true}},
    {WindowPath::Apply, Result::Confirmed, kGoOn},
    {WindowPath::Apply, Result::Cancelled, kCancel},
    {WindowPath::Apply, Result::TimedOut, kTimeout},
    {WindowPath::Input, Result::Confirmed, kGoOn},
    {WindowPath::Input, Result::Cancelled, kCancel},
    {WindowPath::PinPad, Result::Shown, kGoOn},
};

constexpr bool listedOnce() {
  for (const WindowRow& a : kWindowResults) {
    int seen = 0;
    for (const WindowRow& b : kWindowResults) seen += a.path == b.path && a.result == b.result;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(listedOnce(), "a window result is listed twice for one path");

}  // namespace

WindowAnswer windows::answer(WindowPath path, dlg::Result result) {
  for (const WindowRow& row : kWindowResults)
    if (row.path == path && row.result == result) return row.answer;
  return kCancel;
}
