#include "window_buttons.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "dialogs.h"
#include "keypad_keys.h"

namespace devkit {

namespace {

// The size and layout of a dialog class, both protected in the class itself.
template <typename Dialog>
struct Opened : Dialog {
  using Dialog::layout;
  using Dialog::windowSpec;
};

struct WindowLayout {
  double width, height;
  std::span<const dlg::ControlSpec> controls;
};

template <typename Dialog>
WindowLayout layoutOf() {
  const Opened<Dialog> dialog;
  const auto shape = dialog.windowSpec();
  return {shape.width, shape.height, dialog.layout()};  // the span is of a static table
}

// The windows with buttons that a customer answers on an ordinary reader.
std::span<const WindowLayout> windowsWithButtons() {
  static const WindowLayout kWindows[] = {layoutOf<transferdlg>(), layoutOf<transferaccdlg>(),
                                          layoutOf<CheckCardEvent>(), layoutOf<DoApplyTACDlg>()};
  return kWindows;
}

}  // namespace

std::vector<Frame> buttonFrames(int width, int height, dlg::Role role) {
  std::vector<Frame> frames;
  // The keypad has no layout table: its keys are read from the window it builds.
  if (const auto& keypad = keypadKeys(); keypad && keypad->width == width && keypad->height == height) {
    if (role == dlg::Role::Confirm) frames.push_back(keypad->confirm);
    if (role == dlg::Role::Cancel) frames.push_back(keypad->cancel);
  }
  for (const WindowLayout& w : windowsWithButtons()) {
    if (std::lround(w.width) != width || std::lround(w.height) != height) continue;
    for (const dlg::ControlSpec& c : w.controls) {
      if (c.kind != dlg::Kind::Button || c.role != role) continue;
      // The tables' frames have their origin at the lower left, y up.
      const Frame f{static_cast<int>(std::lround(c.frame.x)),
                    static_cast<int>(std::lround(w.height - c.frame.y - c.frame.height)),
                    static_cast<int>(std::lround(c.frame.width)), static_cast<int>(std::lround(c.frame.height))};
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
    }
  }
  return frames;
}

std::vector<Frame> windowSizes() {
  std::vector<Frame> sizes;
  if (const auto& keypad = keypadKeys()) sizes.push_back({0, 0, keypad->width, keypad->height});
  for (const WindowLayout& w : windowsWithButtons()) {
    const Frame f{0, 0, static_cast<int>(std::lround(w.width)), static_cast<int>(std::lround(w.height))};
    if (std::find(sizes.begin(), sizes.end(), f) == sizes.end()) sizes.push_back(f);
  }
  return sizes;
}

}  // namespace devkit
