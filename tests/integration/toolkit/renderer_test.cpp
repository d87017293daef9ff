// The renderer program on a real X display: what it draws, where, and what
// the customer's mouse and keys do.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "tk_renderer_backend.h"
#include "toolkit.h"
#include "x_tools.h"

namespace {

// Opens real renderer windows on an X display and checks from outside, with X tools, what appeared
// and what clicks and keys did. The modal loop blocks the test's own thread, so a second thread
// plays the customer: it waits for the window by its title, then clicks, types or kills the
// renderer. Button actions, key handlers and timers run inside the modal loop, and one of them has
// to stop it, unless the renderer is lost. Plain values the customer writes are read only after
// that thread is joined.
const std::string kOut = TK_TEST_OUTPUT_DIR;
// Toolkit rectangles count y up from the bottom, X counts it down from the top; converting a
// window's place needs this height.
constexpr int kScreenHeight = 1024;  // set on the display by the fixture check

double realNow() { return clocks::RealClock().now(); }

// Screen point (top-left origin) at the centre of a control's frame.
std::pair<int, int> centreOf(const XWindowInfo& w, const tk::Rect& contentRect, const tk::Rect& frame) {
  // For a 300x250 window whose top left is at (100, 674), the button frame {90, 95, 50, 30} gives
  // x = 100 + 115 = 215 and y = 674 + (250 - 95 - 15) = 814.
  return {w.x + static_cast<int>(frame.x + frame.width / 2),
          w.y + static_cast<int>(contentRect.height - frame.y - frame.height / 2)};
}

// Gives each test a backend of its own and installs it for the whole toolkit, so windows must be
// created after SetUp. TearDown takes it out again once the customer's thread has ended.
class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: the renderer tests need an X display (Xvfb)";
    std::string dims;
    run("xdpyinfo | grep dimensions", &dims);
    // Only the height is compared, since it alone enters the y conversion; the leading "x" ties
    // the number to the second dimension.
    if (dims.find("x" + std::to_string(kScreenHeight) + " pixels") == std::string::npos)
      GTEST_SKIP() << "the display must be 1280x1024 (Xvfb :N -screen 0 1280x1024x24), is: " << dims;
    backend = tk::makeRendererBackend();
    tk::useBackend(backend);
  }
  void TearDown() override {
    // A test may end without joining its customer, and destroying a std::thread that is still
    // joinable terminates the program.
    if (driver.joinable()) driver.join();
    tk::useBackend(nullptr);
  }

  // The customer, on another thread while the modal loop runs on this one.
  template <class F>
  void customer(F f) {
    // Assigning over a joinable std::thread also terminates the program, so a test with a second
    // customer joins the first one beforehand. What f refers to must outlive the thread.
    driver = std::thread(f);
  }

  std::shared_ptr<tk::RendererBackend> backend;
  std::thread driver;
};

// A small JPG for an image button, in a resource folder of the build tree.
std::string makeImage() {
  auto dir = std::filesystem::path(kOut) / "resources";
  std::filesystem::create_directories(dir);
  std::string file = (dir / "0_c.JPG").string();
  run("convert -size 40x26 xc:orange -fill navy -draw 'rectangle 12,4 28,22' " + shellQuoted(file));
  ::setenv("KELWEBATM_RESOURCES", dir.c_str(), 1);
  // Looked up by name and extension through the toolkit, which needs the variable set just above.
  // An empty result means the image was not made.
  return tk::pathForResource("0_c", "JPG");
}

TEST_F(Renderer, DrawsTheWindowAtItsPlaceAndOnlyEnabledButtonsAct) {
  const std::string image = makeImage();
  ASSERT_FALSE(image.empty()) << "imagemagick's convert is needed to make the test image";
  const tk::Rect content{100, 100, 300, 250};
  tk::Window window("transferdlg", content);
  window.setTitle("轉出資料確認");
  const auto courier = tk::fontWithName("Courier", 12);
  window.addLabelField({20, 220, 170, 20}, "轉出帳號");
  window.addValueField({120, 220, 170, 20}, "0123456789012345")->setFont(courier);
  window.addLabelField({20, 195, 170, 20}, "金    額");
  window.addValueField({120, 195, 170, 20}, "NT$ 1,000")->setFont(courier);
  std::vector<std::string> pressed;
  auto* ok = window.addButton({90, 95, 50, 30}, "確認");
  ok->setFont(courier);
  // The disabled button keeps an action on purpose: a click that got through would show up as "ok"
  // in pressed.
  ok->setEnabled(false);
  ok->setAction([&](tk::Button&) { pressed.push_back("ok"); });
  auto* cancel = window.addButton({160, 95, 50, 30}, "取消");
  cancel->setFont(courier);
  cancel->setAction([&](tk::Button&) {
    pressed.push_back("cancel");
    // Cancel is the only button that ends the loop, hence the Stopped expected below.
    tk::stopModal();
  });
  auto* digit = window.addButton({230, 95, 45, 30});
  digit->setImage(image);
  digit->setTag(0);
  // Reads the tag from the button handed to the action, so tag 0 is recorded as "digit 0".
  digit->setAction([&](tk::Button& b) { pressed.push_back("digit " + tk::decimalText(b.tag())); });
  auto* warn = window.addLabelField({40, 60, 300, 20}, "請將金融卡拔出，重新插入後再按確認按鈕!");
  warn->setFont(courier);
  warn->setTextColor(tk::Color::Red);
  window.addLabelField({40, 15, 60, 20}, "您有")->setTextColor(tk::Color::Red);
  auto* count = window.addLabelField({80, 15, 20, 20}, "29");
  count->setFont(courier);
  count->setTextColor(tk::Color::Blue);

  std::optional<XWindowInfo> seen;
  customer([&] {
    seen = findWindow("轉出資料確認", 10);
    if (!seen) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it draw
    screenshot(kOut + "/renderer_window.png");
    // Cancel comes last because it ends the loop. The disabled button comes first, so its click
    // has been dealt with by the time the others are recorded.
    for (const tk::Rect& f : {ok->frame(), digit->frame(), cancel->frame()}) {
      auto [x, y] = centreOf(*seen, content, f);
      clickAt(x, y);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Stopped);
  window.orderOut();
  // The join makes it valid to read seen, which the customer's thread wrote.
  driver.join();

  ASSERT_TRUE(seen) << "no window titled 轉出資料確認 appeared";
  EXPECT_EQ(seen->width, 300);
  EXPECT_EQ(seen->height, 250);
  EXPECT_EQ(seen->x, 100);
  // 1024 - 100 - 250 = 674, the top edge as X counts it.
  EXPECT_EQ(seen->y, kScreenHeight - 100 - 250);  // y up from the bottom of the screen
  EXPECT_EQ(pressed, (std::vector<std::string>{"digit 0", "cancel"}));
  EXPECT_TRUE(std::filesystem::exists(kOut + "/renderer_window.png"));
  // The window is hidden by another process; waiting for it here keeps the search below from
  // running too early.
  EXPECT_TRUE(backend->sync(5));
  EXPECT_FALSE(findWindow("轉出資料確認", 0.2)) << "orderOut hides the window";
}

// Under the C locale GTK itself would write a Chinese title only to
// _NET_WM_NAME: window managers, xdotool --name and old tools read WM_NAME.
TEST_F(Renderer, TheTitleAndClassAreSetWhateverTheLocale) {
  // The pointer from getenv may not survive the setenv below, so the value is copied. Afterwards
  // the pointer only tells whether to restore the variable or remove it.
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  ::setenv("LC_ALL", "C", 1);  // the renderer started below inherits it
  tk::Window window("transferdlg", {100, 100, 300, 250});
  window.setTitle("轉出資料確認");
  window.addLabelField({20, 220, 170, 20}, "轉出帳號");
  std::string props;
  std::atomic<bool> done{false};
  customer([&] {
    auto w = findWindow("轉出資料確認", 10);
    // xprop gets a UTF-8 locale of its own: under the C locale set above it would print the
    // title's bytes escaped, and no expected line would match.
    if (w) run("LC_ALL=C.UTF-8 xprop -id " + w->id + " WM_NAME _NET_WM_NAME WM_CLASS", &props);
    // Set even when no window was found, so the loop ends either way.
    done = true;
  });
  // The customer only raises a flag; abortModal is called from this timer, on the thread that runs
  // the loop.
  auto poll = tk::scheduledTimer(0.05, [&](tk::Timer&) {
    if (done) tk::abortModal();
  });
  tk::runModalForWindow(window);
  driver.join();
  if (saved) ::setenv("LC_ALL", savedValue.c_str(), 1); else ::unsetenv("LC_ALL");
  std::vector<std::string> lines;
  std::istringstream in(props);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Whole lines are compared: a substring search for WM_NAME would also be satisfied by the end of
  // the _NET_WM_NAME line.
  for (const char* expected : {"WM_NAME(UTF8_STRING) = \"轉出資料確認\"", "_NET_WM_NAME(UTF8_STRING) = \"轉出資料確認\"",
                               "WM_CLASS(STRING) = \"kel-webatm-dialogs\", \"KelWebAtm\""})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << " in\n" << props;
}

// Tab and Return reach the window's key handler as 48 and 36, and Return
// does not press the focused button by itself.
TEST_F(Renderer, KeysGoToTheWindowAsVirtualKeyCodes) {
  const tk::Rect content{100, 100, 300, 250};
  tk::Window window("transferaccdlg", content);
  window.setTitle("keys");
  auto* ok = window.addButton({90, 75, 50, 30}, "確認");
  auto* cancel = window.addButton({160, 75, 50, 30}, "取消");
  bool buttonRan = false;
  // Both buttons share the action, so a Return that pressed either one would be noticed, wherever
  // the focus is.
  for (auto* b : {ok, cancel}) b->setAction([&](tk::Button&) { buttonRan = true; });
  window.makeFirstResponder(cancel);
  std::vector<int> codes;
  window.setKeyDownHandler([&](tk::Window& w, const tk::KeyEvent& k) {
    codes.push_back(k.keyCode);
    // The focus starts on cancel, so the single Tab moves it to ok, where the last check expects
    // it. Return then arrives with a focused button that must stay unpressed.
    if (k.keyCode == tk::kKeyTab) w.makeFirstResponder(w.firstResponder() == ok ? cancel : ok);
    if (k.keyCode == tk::kKeyReturn) tk::stopModal();
  });
  std::atomic<bool> found{false};
  customer([&] {
    auto w = findWindow("keys", 10);
    if (!w) return;
    found = true;
    // The point 20 pixels in from the top left lies on no button. With --sync, xdotool waits until
    // the window has the focus, so the keys typed next do not go elsewhere.
    run("xdotool mousemove " + std::to_string(w->x + 20) + " " + std::to_string(w->y + 20) + " windowfocus --sync " +
        w->id);
    pressKey("Tab");
    pressKey("Return");
  });
  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Stopped);
  driver.join();
  ASSERT_TRUE(found);
  EXPECT_EQ(codes, (std::vector<int>{48, 36}));
  EXPECT_FALSE(buttonRan);
  EXPECT_EQ(window.firstResponder(), ok);
}

TEST_F(Renderer, AKilledRendererEndsTheLoopAsLostAndTheNextWindowStartsANewOne) {
  int ticks = 0;
  {
    tk::Window window("TwoReaderShow1", {100, 100, 370, 130});
    window.setTitle("lost");
    auto timer = tk::scheduledTimer(1.0, [&](tk::Timer&) { ++ticks; });
    auto pid = backend->rendererPid();
    ASSERT_TRUE(pid);
    // The pid is taken by value before the loop starts, so the customer does not touch the backend
    // from its own thread.
    customer([pid] {
      if (findWindow("lost", 10)) ::kill(*pid, SIGKILL);  // our own child
    });
    double start = realNow();
    EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::RendererLost);
    EXPECT_LT(realNow() - start, 5.0);
    // Losing the renderer must also end the repeating timer, which nothing in this test
    // invalidates.
    EXPECT_FALSE(timer->isValid());
    window.orderOut();
    driver.join();
  }
  // The same backend goes on being used; only its process has to be new.
  tk::Window again("CheckCardEvent", {100, 100, 430, 250});
  again.setTitle("again");
  again.addButton({90, 120, 100, 30}, "確認 OK")->setAction([](tk::Button&) { tk::stopModal(); });
  // Creating the window must already have started a renderer, before any modal loop runs.
  ASSERT_TRUE(backend->rendererPid());
  customer([&] {
    if (auto w = findWindow("again", 10)) {
      auto [x, y] = centreOf(*w, again.contentRect(), again.controlAt(0)->frame());
      clickAt(x, y);
    }
  });
  EXPECT_EQ(tk::runModalForWindow(again), tk::ModalResponse::Stopped);
}

// A card session starts the renderer ahead (its first window then opens at
// once) and ends it; one started ahead that died meanwhile is replaced at the
// next window, which is not lost.
TEST_F(Renderer, ACardSessionStartsTheRendererAheadAndEndsIt) {
  // Shows one window and stops as soon as the renderer answers a sync. While there is no answer
  // the timer stays valid and tries again; a lost renderer comes back as the loop's own result.
  auto shows = [&](const char* title) {
    tk::Window window("transferdlg", {100, 100, 300, 250});
    window.setTitle(title);
    auto done = tk::scheduledTimer(0.02, [&](tk::Timer& t) {
      if (!backend->sync(5)) return;
      t.invalidate();
      tk::stopModal();
    });
    return tk::runModalForWindow(window);
  };
  EXPECT_FALSE(backend->rendererPid()) << "nothing started before the session";
  tk::prepareWindows();
  const auto ahead = backend->rendererPid();
  ASSERT_TRUE(ahead);
  EXPECT_EQ(shows("ahead"), tk::ModalResponse::Stopped);
  EXPECT_EQ(backend->rendererPid(), ahead) << "the window used the renderer started ahead";
  tk::releaseWindows();
  EXPECT_FALSE(backend->rendererPid());
  // Signal 0 sends nothing and only asks whether the process exists. A dead child not yet waited
  // for still counts as existing, so this also checks that it was reaped.
  EXPECT_NE(::kill(*ahead, 0), 0) << "the renderer ended with the session";

  tk::prepareWindows();
  const auto died = backend->rendererPid();
  ASSERT_TRUE(died);
  ::kill(*died, SIGKILL);  // our own child
  // Gives the kill time to take effect, so the next window meets a renderer that is already dead.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(shows("again"), tk::ModalResponse::Stopped);
  EXPECT_NE(backend->rendererPid(), died);
  tk::releaseWindows();
}

// Figures for the report: show-to-mapped latency, cold (renderer started for
// this window) and warm, and the tick period on the real clock.
TEST_F(Renderer, MapsQuicklyAndTicksEverySecond) {
  std::vector<double> mapped;
  // The fixture's backend is new, so the first window pays for starting the renderer and the
  // second finds it running.
  for (const char* title : {"cold", "warm"}) {
    tk::Window window("w", {100, 100, 300, 250});
    window.setTitle(title);
    auto timer = tk::scheduledTimer(0.05, [&](tk::Timer& t) {
      // Polling every 50 ms does not coarsen the figure: the backend measures the latency, the
      // timer only waits for it to be there.
      if (backend->lastShowLatency()) {
        t.invalidate();
        tk::stopModal();
      }
    });
    double start = realNow();
    std::optional<double> onScreen;
    customer([&] {
      if (findWindow(title, 10)) onScreen = realNow() - start;
    });
    tk::runModalForWindow(window);
    // Joined in each round, both to read onScreen and to free driver for the next customer.
    driver.join();
    ASSERT_TRUE(backend->lastShowLatency());
    mapped.push_back(*backend->lastShowLatency());
    std::printf("[figure] %s window: mapped %.1f ms after runModalForWindow; seen by xdotool after %.1f ms\n", title,
                mapped.back() * 1000, onScreen.value_or(-1) * 1000);
    window.orderOut();
  }
  // Only the warm window has a limit; the cold one includes a process start and is just printed.
  EXPECT_LT(mapped[1], 0.5);

  tk::Window window("w", {100, 100, 300, 250});
  window.setTitle("ticks");
  auto* count = window.addLabelField({80, 15, 20, 20});
  std::vector<double> at;
  auto timer = tk::scheduledTimer(1.0, [&](tk::Timer& t) {
    at.push_back(realNow());
    count->setStringValue(tk::decimalText(static_cast<int>(at.size())));
    // Six ticks give the delay to the first one and five periods between them.
    if (at.size() == 6) {
      t.invalidate();
      tk::abortModal();
    }
  });
  double created = realNow();
  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Aborted);
  // The first tick has no predecessor, so it is measured from the moment after the timer was made.
  double worst = std::abs(at[0] - created - 1.0);
  for (size_t i = 1; i < at.size(); ++i) {
    double period = at[i] - at[i - 1];
    // Keeps the largest single deviation, early or late: periods of 1.01 and 0.98 s give 0.02,
    // within the 0.05 allowed.
    worst = std::max(worst, std::abs(period - 1.0));
    std::printf("[figure] tick %zu: period %.4f s\n", i, period);
  }
  std::printf("[figure] worst tick deviation from 1 s: %.2f ms\n", worst * 1000);
  EXPECT_LT(worst, 0.05);
}

// No display: the renderer cannot start, and the loop says so at once.
TEST(RendererNoDisplay, TheModalLoopReportsTheRendererLost) {
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  ::setenv("DISPLAY", ":999", 1);  // no server there
  // Made after DISPLAY is changed, because the renderer process inherits the environment when it
  // starts. The fixture is not used here, so this test needs no X display.
  tk::useBackend(tk::makeRendererBackend());
  {
    tk::Window window("transferdlg", {100, 100, 300, 250});
    window.setTitle("nobody sees this");
    double start = realNow();
    EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::RendererLost);
    EXPECT_LT(realNow() - start, 5.0);
  }
  tk::useBackend(nullptr);
  if (display) ::setenv("DISPLAY", saved.c_str(), 1); else ::unsetenv("DISPLAY");
}

}  // namespace
