// Where the keys of the on-screen keypad are (the window DoInput opens), as
// the dialog itself lays them out: what the customer's hand aims at.
#pragma once

#include <array>
#include <optional>

#include "window_buttons.h"

namespace devkit {

struct KeypadKeys {
  int width = 0, height = 0;       // the window's content
  std::array<Frame, 10> digits{};  // the key of each digit, 0 to 9
  Frame confirm, cancel;
};

// The keypad's keys, or none when the dialog no longer has them all. The
// first call builds the window on a backend of its own and then puts back the
// default one: a program that shows windows itself must not call it.
const std::optional<KeypadKeys>& keypadKeys();

}  // namespace devkit
