// Every dialog class drawn by the renderer once, with representative texts:
// its X window's title and content size, and a picture of it kept in the
// build tree. The card sits behind the PC/SC double.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "card_access.h"
#include "card_context.h"
#include "card_fixture.h"
#include "dialogs.h"
#include "pcsc_double.h"
#include "screen.h"
#include "screen_reader.h"
#include "virtual_card.h"
#include "page_status.h"
#include "card_presence.h"

using test_support::page;

extern char** environ;

namespace {

template <class D>
void details(D& d) {
  d.setFieldMsg(1, "轉出帳號");
  d.setFieldMsg(2, "0050123456789012");
  d.setFieldMsg(3, "轉入帳號");
  d.setFieldMsg(4, "0040111122223333");
  d.setFieldMsg(5, "交易日期");
  d.setFieldMsg(6, "2024/05/01 10:15");
  d.setFieldMsg(7, "金    額");
  d.setFieldMsg(8, "NT$ 1,000");
}

template <class D>
void watched(D& d) {
  d.setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
}

// One row of the table the parameterised tests run over. height has two uses: the expected window
// height, and the value clickFrame needs to turn a frame measured from the bottom into a screen
// point.
struct OnScreenCase {
  const char* name;
  std::string title;
  double width, height;
  // A factory, not a dialog: the table is built before a fixture has set up the backend and the
  // card, and a test that opens two windows needs two fresh dialogs.
  std::function<std::unique_ptr<dlg::ModalDialog>()> make;
  std::optional<tk::Rect> end;  // the button that ends it; none: it ends by itself
};

const OnScreenCase kCases[] = {
    {"transferdlg", "轉出資料確認", 300, 250,
     [] {
       auto d = std::make_unique<transferdlg>();
       d->settitleMsg("轉出資料確認");
       details(*d);
       watched(*d);
       return d;
     },
     tk::Rect{160, 95, 50, 30}},
    {"CheckCardEvent", "交易確認 Transaction confirmation", 430, 250,
     [] {
       auto d = std::make_unique<CheckCardEvent>();
       d->settitleMsg("交易確認 Transaction confirmation");
       watched(*d);
       return d;
     },
     tk::Rect{210, 120, 100, 30}},
    {"transferaccdlg", "轉帳帳號資料確認", 300, 250,
     [] {
       auto d = std::make_unique<transferaccdlg>();
       d->settitleMsg("轉帳帳號資料確認");
       details(*d);
       watched(*d);
       return d;
     },
     tk::Rect{160, 75, 50, 30}},
    {"DoApplyTACDlg", "請確認", 300, 250,
     [] {
       auto d = std::make_unique<DoApplyTACDlg>();
       d->settitleMsg("請確認");
       d->setFieldMsg(1, "申請項目");
       d->setFieldMsg(2, "網路銀行");
       d->setFieldMsg(3, "身分證字號");
       d->setFieldMsg(4, "A123456789");
       d->setFieldMsg(5, "電話");
       d->setFieldMsg(6, "02-2345-6789");
       return d;
     },
     tk::Rect{160, 35, 50, 30}},
    {"TwoReaderShow", "變更密碼", 370, 110,
     [] {
       auto d = std::make_unique<TwoReaderShow>();
       d->settitleMsg("變更密碼");
       return d;
     },
     std::nullopt},
    {"TwoReaderShow1", "交易訊息", 370, 130, [] { return std::make_unique<TwoReaderShow1>(); }, std::nullopt},
    {"TwoReaderShowN", "轉帳交易確認", 370, 220,
     [] {
       auto d = std::make_unique<TwoReaderShowN>();
       d->settitleMsg("轉帳交易確認");
       details(*d);
       return d;
     },
     std::nullopt},
    {"TwoReaderShow5", "約定轉帳", 400, 130,
     [] {
       auto d = std::make_unique<TwoReaderShow5>();
       d->settitleMsg("約定轉帳");
       return d;
     },
     std::nullopt},
    {"TwoReaderShow_Doinquiry2", "查詢交易", 400, 130,
     [] {
       auto d = std::make_unique<TwoReaderShow_Doinquiry2>();
       d->settitleMsg("查詢交易");
       return d;
     },
     std::nullopt},
    {"TwoReaderShow_DoTransfer2", "轉帳交易", 400, 130,
     [] {
       auto d = std::make_unique<TwoReaderShow_DoTransfer2>();
       d->settitleMsg("轉帳交易");
       return d;
     },
     std::nullopt},
};

class EveryDialog : public OnScreen, public ::testing::WithParamInterface<OnScreenCase> {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    if (IsSkipped()) return;
    card = test_support::cardForWindows();
  }
  void TearDown() override {
    OnScreen::TearDown();
    pcsc_double::reset();
  }
  std::unique_ptr<vcard::VirtualCard> card;
};

TEST_P(EveryDialog, IsDrawnWithItsTitleAndSize) {
  const OnScreenCase& c = GetParam();
  auto dialog = c.make();
  std::optional<XWindowInfo> seen;
  bool pictured = false;
  asCustomer([&] {
    seen = findWindow(c.title, 10);
    if (!seen) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn
    pictured = windowPicture(*seen, std::string("dialog_") + c.name);
    if (c.end) clickFrame(*seen, c.height, *c.end);
  });
  const dlg::Result result = dialog->runModal();
  customer.join();
  ASSERT_TRUE(seen) << "no window titled " << c.title;
  EXPECT_TRUE(pictured);
  EXPECT_EQ(seen->width, c.width);
  EXPECT_EQ(seen->height, c.height);
  if (c.end) {
    EXPECT_EQ(result, dlg::Result::Cancelled);
  }
  EXPECT_FALSE(findWindow(c.title, 0.2)) << "hidden after the modal loop";
}

// Runs the dialog; once its window is on screen, lose calls; returns the
// dialog's result.
dlg::Result runAndLose(tk::RendererBackend& backend, dlg::ModalDialog& dialog, const std::function<void()>& lose) {
  auto probe = tk::scheduledTimer(0.05, [&](tk::Timer& t) {
    if (!backend.modalWindow() || !backend.lastShowLatency()) return;
    t.invalidate();
    lose();
  });
  return dialog.runModal();
}

// The next window of the class after a loss: on screen again, and it works.
void expectTheNextWindowWorks(const OnScreenCase& c, std::thread& customer) {
  auto dialog = c.make();
  std::optional<XWindowInfo> seen;
  customer = std::thread([&] {
    seen = findWindow(c.title, 10);
    if (seen && c.end) clickFrame(*seen, c.height, *c.end);
  });
  const dlg::Result result = dialog->runModal();
  customer.join();
  EXPECT_TRUE(seen) << "the next " << c.name << " window did not appear";
  if (c.end) {
    EXPECT_EQ(result, dlg::Result::Cancelled) << "its cancel button works";
  }
}

// The renderer killed while the window is open: the dialog ends as the
// customer's cancel, no command reaches the card, and the next window of the
// class starts a new renderer and works.
TEST_P(EveryDialog, AKilledRendererCancelsAndTheNextWindowWorks) {
  const OnScreenCase& c = GetParam();
  auto dialog = c.make();
  const size_t sent = pcsc_double::sentCommands().size();
  std::optional<pid_t> killed;
  const dlg::Result result = runAndLose(*backend, *dialog, [&] {
    killed = backend->rendererPid();
    if (killed) ::kill(*killed, SIGKILL);  // our own child
  });
  ASSERT_TRUE(killed) << "the window was not shown";
  EXPECT_EQ(result, dlg::Result::RendererLost);
  EXPECT_EQ(pcsc_double::sentCommands().size(), sent) << "nothing went to the card";
  expectTheNextWindowWorks(c, customer);
  EXPECT_NE(backend->rendererPid(), killed);
}

// The display going away under an open window ends it the same way; the next
// window opens on the display that is there.
TEST_P(EveryDialog, TheDisplayGoingAwayCancelsAndTheNextWindowWorks) {
  const OnScreenCase& c = GetParam();
  const std::string display = std::getenv("DISPLAY");
  int n = 150;
  while (n < 250 && (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                     std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")))
    ++n;
  const std::string own = ":" + std::to_string(n);
  pid_t xvfb = -1;
  std::string screen = "1280x1024x24";
  char* argv[] = {const_cast<char*>("/usr/bin/Xvfb"), const_cast<char*>(own.c_str()), const_cast<char*>("-screen"),
                  const_cast<char*>("0"), screen.data(), const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                  nullptr};
  ASSERT_EQ(posix_spawn(&xvfb, argv[0], nullptr, nullptr, argv, environ), 0);
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    up = run("DISPLAY=" + own + " xdpyinfo > /dev/null");
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(up) << "no display of our own at " << own;
  ::setenv("DISPLAY", own.c_str(), 1);
  tk::useBackend(backend = tk::makeRendererBackend());  // its renderer on that display
  auto dialog = c.make();
  const size_t sent = pcsc_double::sentCommands().size();
  bool lost = false;
  const dlg::Result result = runAndLose(*backend, *dialog, [&] {
    ::kill(xvfb, SIGKILL);  // our own child
    ::waitpid(xvfb, nullptr, 0);
    // A killed Xvfb leaves its lock and socket behind: the run must leave /tmp as it found it.
    std::error_code ignored;
    std::filesystem::remove("/tmp/.X" + std::to_string(n) + "-lock", ignored);
    std::filesystem::remove("/tmp/.X11-unix/X" + std::to_string(n), ignored);
    lost = true;
  });
  ::setenv("DISPLAY", display.c_str(), 1);
  ASSERT_TRUE(lost) << "the window was not shown";
  EXPECT_EQ(result, dlg::Result::RendererLost);
  EXPECT_EQ(pcsc_double::sentCommands().size(), sent) << "nothing went to the card";
  expectTheNextWindowWorks(c, customer);
}

// What the model says a screen reader should hear of one control.
struct Heard {
  tk::ControlKind kind;
  std::string text, name, label;  // label: the text of the label tied to it
  bool live = false;
};

// Keeps the order of controls(), because the result is compared index by index with the nodes
// readWindow returns.
std::vector<Heard> heardOf(const tk::Window& w) {
  std::vector<Heard> heard;
  for (const auto& c : w.controls()) {
    Heard h{c->kind(), "", c->accessibleName(), "", c->announcesChanges()};
    // Label fields and value fields are both TextField, so this covers both; a control that is
    // neither a field nor a button keeps an empty text.
    if (auto* field = dynamic_cast<const tk::TextField*>(c.get())) h.text = field->stringValue();
    if (auto* button = dynamic_cast<const tk::Button*>(c.get())) h.text = button->title();
    // dynamic_cast of a null pointer gives null, so label stays empty when the lookup yields no
    // text field.
    if (auto* label = dynamic_cast<const tk::TextField*>(w.controlAt(c->labelledBy()))) h.label = label->stringValue();
    heard.push_back(h);
  }
  return heard;
}

// Reads the dialog's window through AT-SPI once it is on screen and, when a
// control announces its changes, again after the next tick; then cancels it.
// Each reading is checked against the window's controls at that moment.
void expectReadByName(tk::RendererBackend& backend, dlg::ModalDialog& dialog, const std::string& title) {
  // The AT-SPI view and the model's view taken together, so that a later tick cannot make them
  // differ in the checks.
  struct Reading {
    std::optional<std::vector<ReadNode>> nodes;
    std::vector<Heard> heard;
  };
  std::vector<Reading> readings;
  double firstAt = 0;
  auto probe = tk::scheduledTimer(0.05, [&](tk::Timer& t) {
    const tk::Window* w = backend.modalWindow();
    if (!w || !backend.lastShowLatency()) return;  // not on screen yet
    const double now = clocks::currentClock().now();
    // Holds the second reading back until the countdown has moved on. With the first at 10.0 s, a
    // probe at 11.15 s returns here and one at 11.2 s reads.
    if (!readings.empty() && now - firstAt < 1.2) return;
    backend.drawnTexts(*w, 5);  // every change is applied and drawn
    readings.push_back({readWindow(title, 10), heardOf(*w)});
    if (readings.size() == 1) firstAt = now;
    const bool live = std::any_of(readings[0].heard.begin(), readings[0].heard.end(), [](auto& h) { return h.live; });
    // One reading is enough for a window in which nothing announces changes; otherwise two are
    // taken. Then the dialog is cancelled, which lets runModal return.
    if (readings.size() == 2 || !live) {
      t.invalidate();
      dialog.btn_nook();
    }
  });
  dialog.runModal();
  ASSERT_FALSE(readings.empty()) << "the window was not shown";
  std::vector<std::string> sentences;
  for (const Reading& r : readings) {
    ASSERT_TRUE(r.nodes) << "no window " << title << " in the AT-SPI tree";
    // Has to stop the function on a mismatch, as the loop below uses one index for both lists.
    ASSERT_EQ(r.nodes->size(), r.heard.size()) << "one object per control";
    for (size_t i = 0; i < r.heard.size(); ++i) {
      const Heard& h = r.heard[i];
      const ReadNode& n = (*r.nodes)[i];
      SCOPED_TRACE(title + " control " + std::to_string(i) + " \"" + h.text + "\"");
      // Each kind gets its name from somewhere else: a label from its own text, a value field from
      // the label tied to it, a button from its accessible name or, failing that, its title. The
      // content of a value field is compared separately, through text.
      switch (h.kind) {
        case tk::ControlKind::LabelField:
          EXPECT_EQ(n.role, "label");
          EXPECT_EQ(n.name, h.text);
          break;
        case tk::ControlKind::ValueField:
          EXPECT_EQ(n.role, "text");
          EXPECT_EQ(n.text, h.text);
          EXPECT_FALSE(h.label.empty()) << "a value field with no label";
          EXPECT_EQ(n.name, h.label);
          EXPECT_EQ(n.labelledBy, std::vector<std::string>{h.label});
          break;
        case tk::ControlKind::Button:
          EXPECT_EQ(n.role, "push button");
          EXPECT_EQ(n.name, h.name.empty() ? h.text : h.name);
          EXPECT_FALSE(n.name.empty()) << "a button with no name";
          break;
      }
      // The visible text may be just a number, so the description has to contain it and be longer:
      // for "29" more than two bytes.
      if (h.live) {
        EXPECT_EQ(n.attributes.count("live") ? n.attributes.at("live") : "", "polite");
        EXPECT_NE(n.description.find(h.text), std::string::npos) << "the sentence: " << n.description;
        EXPECT_GT(n.description.size(), h.text.size()) << "the whole sentence, not only the number";
        sentences.push_back(n.description);
      } else {
        EXPECT_EQ(n.attributes.count("live"), 0u);
      }
    }
  }
  // sentences is one flat list, the first reading's followed by the second's. With two live
  // controls, entry 0 is compared with 2 and entry 1 with 3.
  if (readings.size() == 2) {
    ASSERT_EQ(sentences.size() % 2, 0u);
    const size_t half = sentences.size() / 2;
    for (size_t i = 0; i < half; ++i) {
      EXPECT_NE(sentences[i], sentences[half + i]) << "the countdown's sentence follows the count";
      std::printf("[heard] %s -> %s\n", sentences[i].c_str(), sentences[half + i].c_str());
    }
  }
}

// Every label, value and button of the window by name, on a private
// accessibility bus.
TEST_P(EveryDialog, IsReadByAScreenReader) {
  const OnScreenCase& c = GetParam();
  AccessibilityBus bus;
  if (!bus.problem().empty()) GTEST_SKIP() << bus.problem();
  auto dialog = c.make();
  expectReadByName(*backend, *dialog, c.title);
}

// The case name becomes the test's suffix, so it may hold only letters, digits and underscores,
// and has to be unique.
INSTANTIATE_TEST_SUITE_P(Dialogs, EveryDialog, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The keypad's image keys clicked at their places.
TEST_F(OnScreen, KeypadTypesTheDigitsClicked) {
  DoInputDlg dialog;
  std::optional<XWindowInfo> seen;
  asCustomer([&] {
    seen = findWindow("輸入資料", 10);
    if (!seen) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int d : {4, 0, 9}) {
      clickFrame(*seen, 350, DoInputDlg::keyFrame(d));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    windowPicture(*seen, "dialog_DoInputDlg");
    clickFrame(*seen, 350, {85, 40, 60, 40});
  });
  EXPECT_EQ(dialog.runModal(), dlg::Result::Confirmed);
  customer.join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->width, 300);
  EXPECT_EQ(seen->height, 350);
  EXPECT_EQ(dialog.getInput(), "409");
}

// The keypad's keys show only images: each is read by its digit or as "清除".
TEST_F(OnScreen, KeypadIsReadByAScreenReader) {
  AccessibilityBus bus;
  if (!bus.problem().empty()) GTEST_SKIP() << bus.problem();
  DoInputDlg dialog;
  expectReadByName(*backend, dialog, "輸入資料");
}

}  // namespace
