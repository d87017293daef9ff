// The kit's customer at the plug-in's windows: where it aims, from the
// dialogs' tables, and how it presses, against a screen of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DoInputDlg.h"
#include "keypad_keys.h"
#include "window_buttons.h"
#include "window_customer.h"

namespace {

using devkit::Frame;

// The buttons as the renderer tests hand-place their clicks (300 x 250
// content, frames from the lower left): confirm (90, 95, 50, 30), cancel (160, 95, 50, 30).
TEST(WindowButtons, TransferWindowButtonsAreWhereTheRendererDrawsThem) {
  const auto confirm = devkit::buttonFrames(300, 250, dlg::Role::Confirm);
  const auto cancel = devkit::buttonFrames(300, 250, dlg::Role::Cancel);
  EXPECT_NE(std::find(confirm.begin(), confirm.end(), Frame{90, 125, 50, 30}), confirm.end());
  EXPECT_NE(std::find(cancel.begin(), cancel.end(), Frame{160, 125, 50, 30}), cancel.end());
  EXPECT_TRUE(devkit::buttonFrames(301, 250, dlg::Role::Confirm).empty());
  EXPECT_TRUE(devkit::buttonFrames(300, 250, dlg::Role::None).empty());
}

// Windows of one size differ in where their buttons are, and the customer
// clicks each one's place in turn: no click meant for one button may land on
// the other button of another window of that size.
TEST(WindowButtons, AClickForOneAnswerNeverPressesTheOther) {
  for (const Frame& size : devkit::windowSizes()) {
    for (auto [aimed, other] : {std::pair{dlg::Role::Confirm, dlg::Role::Cancel}, {dlg::Role::Cancel, dlg::Role::Confirm}}) {
      for (const Frame& a : devkit::buttonFrames(size.width, size.height, aimed))
        for (const Frame& o : devkit::buttonFrames(size.width, size.height, other))
          EXPECT_FALSE(o.holds(a.middleX(), a.middleY()))
              << size.width << "x" << size.height << ": a click at " << a.middleX() << "," << a.middleY();
    }
  }
}

// A screen with one window whose button goes live after a number of clicks.
class ScriptedScreen : public devkit::Screen {
 public:
  devkit::ShownWindow window{7, "轉出資料確認", 100, 50, 300, 250};
  bool shown = true;
  int clicksBeforeEnabled = 0;
  std::vector<std::pair<int, int>> clicks;
  Frame live{90, 125, 50, 30};

  std::optional<devkit::ShownWindow> ourWindow() override {
    if (!shown) return std::nullopt;
    return window;
  }
  void click(int x, int y) override {
    clicks.emplace_back(x, y);
    if (static_cast<int>(clicks.size()) > clicksBeforeEnabled && live.holds(x - window.x, y - window.y)) shown = false;
  }
};

devkit::Pace quick() {
  devkit::Pace p;
  p.look = p.afterClick = p.betweenKeys = std::chrono::milliseconds(1);
  p.pressFor = p.windowWithin = p.goneWithin = std::chrono::milliseconds(100);
  return p;
}

TEST(WindowCustomer, PressesUntilTheWindowGoesAndSaysWhenItStays) {
  struct Case {
    const char* name;
    int clicksBeforeEnabled;
    bool confirm;
    devkit::Press expected;
  } cases[] = {
      {"enabled at once", 0, true, devkit::Press::Gone},
      {"enabled by a later tick", 5, true, devkit::Press::Gone},
      {"cancel is not where confirm is", 0, false, devkit::Press::Stayed},
  };
  for (const Case& c : cases) {
    ScriptedScreen screen;
    screen.clicksBeforeEnabled = c.clicksBeforeEnabled;
    EXPECT_EQ(devkit::pressButton(screen, screen.window, c.confirm, quick()), c.expected) << c.name;
    ASSERT_FALSE(screen.clicks.empty()) << c.name;
    for (auto [x, y] : screen.clicks) {
      EXPECT_GE(x, screen.window.x) << c.name;
      EXPECT_GE(y, screen.window.y) << c.name;
    }
  }
  ScriptedScreen odd;
  odd.window.width = 123;
  EXPECT_EQ(devkit::pressButton(odd, odd.window, true, quick()), devkit::Press::NoButton);
  EXPECT_TRUE(odd.clicks.empty());
}

TEST(WindowCustomer, WaitsForAWindowAndForItToGo) {
  ScriptedScreen screen;
  screen.shown = false;
  EXPECT_FALSE(devkit::waitForWindow(screen, quick()));
  screen.shown = true;
  ASSERT_TRUE(devkit::waitForWindow(screen, quick()));
  EXPECT_FALSE(devkit::waitGone(screen, screen.window, quick()));
  // Another window in its place: the first one is answered.
  const devkit::ShownWindow first = screen.window;
  screen.window.id = 8;
  EXPECT_TRUE(devkit::waitGone(screen, first, quick()));
}

// DoInput's keypad as a customer sees it: the digit keys where the dialog
// says they are, its two answers where the renderer tests click them
// (85, 40, 60, 40 and 162, 40, 60, 40 from the lower left of 300 x 350).
class KeypadScreen : public devkit::Screen {
 public:
  devkit::ShownWindow window{9, "輸入資料", 40, 60, 300, 350};
  bool shown = true;
  std::string typed, answer;

  std::optional<devkit::ShownWindow> ourWindow() override {
    if (!shown) return std::nullopt;
    return window;
  }
  void click(int x, int y) override {
    x -= window.x;
    y -= window.y;
    for (int d = 0; d <= 9; ++d) {
      const tk::Rect k = DoInputDlg::keyFrame(d);
      const Frame key{int(k.x), int(350 - k.y - k.height), int(k.width), int(k.height)};
      if (key.holds(x, y)) typed += char('0' + d);
    }
    if (Frame{85, 270, 60, 40}.holds(x, y)) answer = "confirm";
    if (Frame{162, 270, 60, 40}.holds(x, y)) answer = "cancel";
    if (!answer.empty()) shown = false;
  }
};

TEST(WindowCustomer, TypesOnTheKeypadKeyByKeyThenConfirms) {
  ASSERT_TRUE(devkit::keypadKeys()) << "the keypad's keys are no longer all found in the window it builds";
  struct Case {
    const char* digits;
    int width;
    devkit::Press expected;
    const char* typed;
    const char* answer;
  } cases[] = {
      {"1234", 300, devkit::Press::Gone, "1234", "confirm"},
      {"0987650000", 300, devkit::Press::Gone, "0987650000", "confirm"},
      {"12a4", 300, devkit::Press::NoButton, "", ""},  // nothing typed of a bad input
      {"1234", 301, devkit::Press::NoButton, "", ""},  // not the keypad
  };
  for (const Case& c : cases) {
    KeypadScreen screen;
    screen.window.width = c.width;
    EXPECT_EQ(devkit::typeOnKeypad(screen, screen.window, c.digits, quick()), c.expected) << c.digits;
    EXPECT_EQ(screen.typed, c.typed) << c.digits;
    EXPECT_EQ(screen.answer, c.answer) << c.digits;
  }
  // The keypad answers the plain confirm and cancel as well.
  for (bool confirm : {true, false}) {
    KeypadScreen screen;
    EXPECT_EQ(devkit::pressButton(screen, screen.window, confirm, quick()), devkit::Press::Gone);
    EXPECT_EQ(screen.answer, confirm ? "confirm" : "cancel");
    EXPECT_EQ(screen.typed, "");
  }
}

}  // namespace
