// The on-screen keypad: key sequences, clear, cancel, and where the keys are.
#include <cstdlib>
#include <filesystem>

#include "DoInputDlg.h"
#include "dialog_fixture.h"
#include "layout_check.h"

namespace {

// Adds the folder of key images to the base fixture. The dialog is a member, so a test that runs
// it more than once also checks what one run leaves for the next.
class Keypad : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ::setenv("KELWEBATM_RESOURCES", KELWEBATM_TEST_RESOURCES, 1);
  }
  // The variable belongs to the whole process, so it is removed lest a later test inherit it,
  // including the wrong path one test sets.
  void TearDown() override {
    ::unsetenv("KELWEBATM_RESOURCES");
    DialogTest::TearDown();
  }
  // Presses the keys ('C' is the clear key) a second apart from now; returns
  // the next second.
  double type(const std::string& keys) {
    double t = now() + 1;
    // A digit key's tag is its own value. From time 0, "12C7" presses tags 1 and 2 at seconds 1
    // and 2, clear at 3 and tag 7 at 4, and returns 5 for the closing button.
    for (char k : keys) ui->pressButtonTag(t++, k == 'C' ? DoInputDlg::kClearTag : k - '0');
    return t;
  }
  DoInputDlg dialog;
};

TEST_F(Keypad, KeySequences) {
  struct Case {
    std::string keys;
    std::string input;
  };
  // The cases share one dialog, so each run has to start empty: after "12C7" has left "7", the
  // cases "C" and "" still expect no input. The last case has 13 digits, more than there are digit
  // keys.
  for (const Case& c : {Case{"305", "305"}, Case{"12C7", "7"}, Case{"C", ""}, Case{"", ""},
                        Case{"9876543210123", "9876543210123"}}) {
    SCOPED_TRACE(c.keys);
    // The presses are scheduled first because runModal returns only once the dialog has ended.
    ui->pressButton(type(c.keys), "確定");
    EXPECT_EQ(dialog.runModal(), dlg::Result::Confirmed);
    EXPECT_EQ(dialog.getInput(), c.input);
    EXPECT_EQ(window().controls.at(1).text, c.input);  // shown as typed
  }
}

TEST_F(Keypad, CancelAfterTyping) {
  ui->pressButton(type("42"), "取 消");
  EXPECT_EQ(dialog.runModal(), dlg::Result::Cancelled);
}

TEST_F(Keypad, EveryOpeningShowsTheSameKeysAtTheSamePlaces) {
  std::vector<Row> expected = {
      {kLabel, {60, 310, 195, 20}, "請以滑鼠按動態鍵盤輸入資料", tk::Color::Default, kArial},
      {kValue, {75, 260, 155, 30}, "", tk::Color::Default, kArial, false},
  };
  const double xs[] = {75, 130, 185};
  // Three keys to a row, each row 40 lower in y. Digit 7 has column 7 % 3 = 1 and row 7 / 3 = 2,
  // so it sits at x 130, y 140; digit 9 is alone in its row at x 75, y 100, with the clear key
  // beside it.
  for (int d = 0; d <= 9; ++d) expected.push_back({kButton, {xs[d % 3], 220.0 - 40 * (d / 3), 45, 30}, ""});
  expected.push_back({kButton, {135, 100, 95, 30}, ""});
  expected.push_back({kButton, {85, 40, 60, 40}, "確定"});
  expected.push_back({kButton, {162, 40, 60, 40}, "取 消"});
  // The second run would reveal keys that move or change order between openings.
  for (int run = 0; run < 2; ++run) {
    ui->pressButton(now() + 1, "取 消");
    dialog.runModal();
    const auto& w = window();
    EXPECT_EQ(w.title, "輸入資料");
    EXPECT_EQ(w.contentRect, (tk::Rect{100, 100, 300, 350}));
    expectLayout(w, expected);
    // The label and the value are controls 0 and 1, so digit d is control 2 + d and the clear key
    // is control 12.
    for (int d = 0; d <= 9; ++d) {
      EXPECT_EQ(w.controls[2 + d].tag, d);
      EXPECT_EQ(std::filesystem::path(w.controls[2 + d].image).filename(), std::to_string(d) + "_c.jpg");
    }
    EXPECT_EQ(w.controls[12].tag, DoInputDlg::kClearTag);
    EXPECT_EQ(std::filesystem::path(w.controls[12].image).filename(), "Btn_Clean_c.jpg");
  }
}

// With no image folder the key for 5, control 7, has an empty image path, yet its press still
// reaches the input.
TEST_F(Keypad, AMissingImageLeavesAWorkingKey) {
  ::setenv("KELWEBATM_RESOURCES", "/nonexistent", 1);
  ui->pressButtonTag(1, 5);
  ui->pressButton(2, "確定");
  EXPECT_EQ(dialog.runModal(), dlg::Result::Confirmed);
  EXPECT_EQ(window().controls[7].image, "");
  EXPECT_EQ(dialog.getInput(), "5");
}

}  // namespace
