/*
 * Builds windows on the headless backend and then reads the records it keeps of them. Changes made
 * through the tk objects, such as text, color or focus, show up in the record that lastWindow() or
 * windows() returns. The backend owns the records and is installed anew for each test, so a record
 * can be read after its window is gone and counts start at zero. Controls are recorded in the
 * order they were added, which is why the tests find them by index.
 */
#include "headless_fixture.h"

using tk::Color;
using tk::ControlKind;
using HeadlessRecord = Headless;

TEST_F(HeadlessRecord, RecordsTheWindowAndEveryPropertyOfItsControls) {
  {
    tk::Window window("transferdlg", {100, 100, 300, 250});
    window.setTitle("轉出資料確認");
    auto courier = tk::fontWithName("Courier", 12);
    window.addLabelField({20, 220, 170, 20}, "轉出帳號");
    auto* value = window.addValueField({120, 220, 170, 20}, "12345678901234");
    value->setFont(courier);
    auto* ok = window.addButton({90, 95, 50, 30}, "確認");
    ok->setFont(courier);
    ok->setEnabled(false);
    auto* cancel = window.addButton({160, 95, 50, 30}, "取消");
    auto* warn = window.addLabelField({40, 60, 300, 20}, "請將金融卡拔出");
    warn->setTextColor(Color::Red);
    auto* count = window.addLabelField({80, 15, 20, 20}, tk::decimalText(25));
    count->setTextColor(Color::Blue);
    auto* key = window.addButton({75, 220, 45, 30});
    key->setImage("/res/0_c.JPG");
    key->setTag(-2);
    // cancel is the fourth control added, so the focus index expected below is 3.
    window.makeFirstResponder(cancel);
    // Starting from 25, the second 28 changes nothing and adds no entry, so the history is 25, 29,
    // 28, 27.
    for (int n : {29, 28, 28, 27}) count->setStringValue(tk::decimalText(n));
    // Has to be planned before the loop starts, because runModalForWindow does not return until
    // something ends it.
    backend->at(1, [] { tk::stopModal(); });
    tk::runModalForWindow(window);

    const auto& r = backend->lastWindow();
    EXPECT_EQ(r.className, "transferdlg");
    EXPECT_EQ(r.title, "轉出資料確認");
    EXPECT_EQ(r.contentRect, (tk::Rect{100, 100, 300, 250}));
    EXPECT_TRUE(r.visible);
    ASSERT_EQ(r.controls.size(), 7u);

    struct Expected {
      ControlKind kind;
      tk::Rect frame;
      std::string text;
      tk::Font font;
      Color color;
      bool enabled;
    };
    // The value field is expected as not enabled although nothing here disabled it, unlike the OK
    // button. Fonts left as {} are those that were not set.
    const Expected table[] = {
        {ControlKind::LabelField, {20, 220, 170, 20}, "轉出帳號", {}, Color::Default, true},
        {ControlKind::ValueField, {120, 220, 170, 20}, "12345678901234", courier, Color::Default, false},
        {ControlKind::Button, {90, 95, 50, 30}, "確認", courier, Color::Default, false},
        {ControlKind::Button, {160, 95, 50, 30}, "取消", {}, Color::Default, true},
        {ControlKind::LabelField, {40, 60, 300, 20}, "請將金融卡拔出", {}, Color::Red, true},
        {ControlKind::LabelField, {80, 15, 20, 20}, "27", {}, Color::Blue, true},
        {ControlKind::Button, {75, 220, 45, 30}, "", {}, Color::Default, true},
    };
    for (size_t i = 0; i < std::size(table); ++i) {
      SCOPED_TRACE(i);
      const auto& c = r.controls[i];
      EXPECT_EQ(c.kind, table[i].kind);
      EXPECT_EQ(c.frame, table[i].frame);
      EXPECT_EQ(c.text, table[i].text);
      EXPECT_EQ(c.font, table[i].font);
      EXPECT_EQ(c.color, table[i].color);
      EXPECT_EQ(c.enabled, table[i].enabled);
    }
    EXPECT_EQ(r.controls[6].image, "/res/0_c.JPG");
    EXPECT_EQ(r.controls[6].tag, -2);
    EXPECT_EQ(r.focusIndex, 3);
    EXPECT_EQ(r.controls[5].textHistory, (std::vector<std::string>{"25", "29", "28", "27"}));
    EXPECT_FALSE(r.button("確認").enabled);

    // Hiding and destroying are recorded apart: the window is still alive here and is destroyed at
    // the end of this block.
    window.orderOut();
    EXPECT_FALSE(r.visible);
    EXPECT_FALSE(r.destroyed);
  }
  EXPECT_TRUE(backend->lastWindow().destroyed);  // the record outlives its window
}

TEST_F(HeadlessRecord, AFieldWithoutTextShowsEmptyTextAndEachOpeningIsANewRecord) {
  for (int run = 0; run < 2; ++run) {
    tk::Window window("CheckCardEvent", {100, 100, 430, 250});
    window.addLabelField({20, 220, 400, 20});
    window.setTitle("");
  }
  // Same class name twice, but two records: a new window does not reuse the one left by the window
  // before it.
  ASSERT_EQ(backend->windows().size(), 2u);
  for (const auto& r : backend->windows()) {
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.controls.at(0).text, "");
    // Building a window does not show it; that happens in the modal loop, which is not run here.
    EXPECT_EQ(r.timesShown, 0);
  }
}

TEST_F(HeadlessRecord, ActivationIsCounted) {
  tk::activateApplication();
  EXPECT_EQ(backend->activations(), 1);
}
