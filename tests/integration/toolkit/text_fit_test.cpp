// How the renderer keeps texts to their frames: a text runs on under the
// frames of its line only up to the next control that shows something, and
// one wider than its room is drawn smaller, also when it changes on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "tk_renderer_backend.h"
#include "toolkit.h"

namespace {

constexpr const char* kLong = "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";  // 23 wide characters

class RendererTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: the renderer tests need an X display (Xvfb)";
    backend = tk::makeRendererBackend();
    tk::useBackend(backend);
  }
  void TearDown() override { tk::useBackend(nullptr); }

  // The texts of window as drawn, by control index, taken in its modal loop
  // once it is on screen; then `then` runs and, if it returns true, the texts
  // are taken again into `after`.
  void look(tk::Window& window, std::map<int, tk::DrawnText>& before, std::map<int, tk::DrawnText>& after,
            const std::function<void()>& then = nullptr) {
    auto take = [&](std::map<int, tk::DrawnText>& into) {
      auto drawn = backend->drawnTexts(window, 5);
      ASSERT_TRUE(drawn) << "the renderer did not tell what it drew";
      for (const auto& t : *drawn) into[t.control] = t;
    };
    auto probe = tk::scheduledTimer(0.05, [&](tk::Timer& t) {
      if (!backend->lastShowLatency()) return;  // not on screen yet
      t.invalidate();
      take(before);
      if (then) {
        then();
        take(after);
      }
      tk::stopModal();
    });
    EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Stopped);
    window.orderOut();
  }

  std::shared_ptr<tk::RendererBackend> backend;
};

double rightOf(const tk::DrawnText& t) { return t.text.x + t.text.width; }

TEST_F(RendererTexts, AWideTextShrinksToEndWhereTheNextTextOfItsLineBegins) {
  tk::Window window("TwoReaderShow1", {100, 100, 370, 130});
  window.setTitle("texts");
  window.addLabelField({30, 90, 300, 20}, kLong);              // 0: "確認" follows
  window.addLabelField({320, 90, 300, 20}, "確認");            // 1
  window.addLabelField({30, 60, 300, 20}, kLong);              // 2: nothing follows yet
  auto* later = window.addLabelField({320, 60, 300, 20});      // 3
  window.addValueField({20, 20, 100, 20}, "123/9999999999999999");  // 4: wider than its box
  window.addLabelField({20, 40, 60, 20}, "您有");              // 5: fits
  std::map<int, tk::DrawnText> before, after;
  look(window, before, after, [&] { later->setStringValue("確認"); });

  ASSERT_EQ(before.size(), 5u) << "the empty label shows no text";
  EXPECT_LT(before[0].fontSize, 13);
  EXPECT_LE(rightOf(before[0]), 320);
  EXPECT_EQ(before[1].fontSize, 13);
  EXPECT_EQ(before[2].fontSize, 13) << "an empty neighbour leaves the frame's room";
  EXPECT_GT(rightOf(before[2]), 320);
  EXPECT_LT(before[4].fontSize, 13);
  EXPECT_LE(rightOf(before[4]), 120);
  EXPECT_GE(before[4].text.x, 20);
  EXPECT_EQ(before[5].fontSize, 13);

  ASSERT_EQ(after.size(), 6u);
  EXPECT_LT(after[2].fontSize, 13) << "the neighbour's new text takes the room";
  EXPECT_LE(rightOf(after[2]), 320);
  EXPECT_GE(after[3].text.x, 320);
}

TEST_F(RendererTexts, NamedFacesAreDrawnInTheirSizes) {
  tk::Window window("transferdlg", {100, 100, 300, 250});
  window.setTitle("faces");
  window.addValueField({120, 220, 170, 20}, "2024/01/31 23:59:59")->setFont(tk::fontWithName("Courier", 12));
  window.addLabelField({60, 180, 195, 20}, "請以滑鼠按動態鍵盤輸入資料")->setFont(tk::fontWithName("Arial", 14));
  window.addLabelField({20, 140, 170, 20}, "Please plug out")->setFont(tk::fontWithName("NoSuchFace", 13));
  std::map<int, tk::DrawnText> drawn, unused;
  look(window, drawn, unused);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].fontSize, 12);
  EXPECT_EQ(drawn[1].fontSize, 14);
  EXPECT_EQ(drawn[2].fontSize, 13) << "an unknown face falls back and still draws";
  // Courier's metrics: 19 characters of 0.6 em at 12 pixels, each hinted to
  // whole pixels.
  EXPECT_NEAR(drawn[0].text.width, 19 * 0.6 * 12, 19 * 0.5);
}

}  // namespace
