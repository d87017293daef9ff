// The kit's customer at the plug-in's windows: where it aims, from the
// dialogs' tables, and how it presses, against a screen of the test's own.
#include <gtest/gtest.h>

#include <vector>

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
  p.look = p.afterClick = std::chrono::milliseconds(1);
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

}  // namespace
