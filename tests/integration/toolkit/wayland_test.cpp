// The renderer as a Wayland client, with no X display: under Weston's
// headless backend the window opens and draws its texts (a picture is kept,
// wayland_window.png), a lost compositor ends the modal loop as lost; keys
// come through Weston's X11 backend (headless Weston has no keyboard), still
// with no X display for the renderer.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "tk_renderer_backend.h"
#include "toolkit.h"
#include "x_tools.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
const std::string kOut = TK_TEST_OUTPUT_DIR;

double realNow() { return clocks::RealClock().now(); }

// A Weston of our own: its runtime folder, its socket, its process.
class Weston {
 public:
  // backend: "headless" or "x11" (a window on $DISPLAY).
  explicit Weston(const std::string& backend) {
    if (!fs::exists("/usr/bin/weston")) {
      problem_ = "weston is not installed";
      return;
    }
    std::string dir = (fs::temp_directory_path() / "kelwebatm-wayland-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
      problem_ = "no runtime folder";
      return;
    }
    dir_ = dir;
    // No fade-in: the picture shows the window as it stays.
    const std::string config = dir_ + "/weston.ini";
    if (FILE* f = std::fopen(config.c_str(), "w")) {
      std::fputs("[shell]\nanimation=none\nstartup-animation=none\n", f);
      std::fclose(f);
    }
    std::vector<std::string> args = {"/usr/bin/weston", "--config=" + config, "--backend=" + backend + "-backend.so",
                                     "--socket=" + std::string(kSocket), "--width=1280", "--height=1024",
                                     "--idle-time=0", "--debug"};  // --debug: screenshots allowed
    if (backend == "headless") args.push_back("--use-pixman");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = dir_ + "/weston.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 250 && pid_ > 0 && !fs::exists(dir_ + "/" + kSocket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (pid_ <= 0 || !fs::exists(dir_ + "/" + kSocket)) problem_ = "weston did not start";
  }
  ~Weston() {
    stop();
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }
  const std::string& problem() const { return problem_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  static constexpr const char* kSocket = "wayland-kelwebatm";

 private:
  std::string dir_, problem_;
  pid_t pid_ = -1;
};

// The renderer started from here on sees Wayland and no X display.
class OnWayland : public ::testing::Test {
 protected:
  void start(const std::string& backend) {
    weston = std::make_unique<Weston>(backend);
    if (!weston->problem().empty()) GTEST_SKIP() << weston->problem();
    ::setenv("WAYLAND_DISPLAY", Weston::kSocket, 1);
    ::setenv("GDK_BACKEND", "wayland", 1);
    if (const char* d = std::getenv("DISPLAY")) display = d;
    ::unsetenv("DISPLAY");
    backend_ = tk::makeRendererBackend();
    tk::useBackend(backend_);
  }
  void TearDown() override {
    if (driver.joinable()) driver.join();
    tk::useBackend(nullptr);
    backend_.reset();
    weston.reset();
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    for (const char* name : {"WAYLAND_DISPLAY", "GDK_BACKEND", "XDG_RUNTIME_DIR"}) ::unsetenv(name);
  }

  // Runs f in the window's modal loop once the compositor showed it.
  void onceShown(const std::function<void()>& f) {
    probe = tk::scheduledTimer(0.05, [this, f](tk::Timer& t) {
      if (!backend_->lastShowLatency()) return;
      t.invalidate();
      f();
    });
  }

  std::unique_ptr<Weston> weston;
  std::shared_ptr<tk::RendererBackend> backend_;
  std::shared_ptr<tk::Timer> probe;
  std::string display;
  std::thread driver;
};

tk::Window& transferWindow(std::unique_ptr<tk::Window>& holder) {
  holder = std::make_unique<tk::Window>("transferdlg", tk::Rect{100, 100, 300, 250});
  tk::Window& w = *holder;
  w.setTitle("轉出資料確認");
  w.addLabelField({20, 220, 170, 20}, "轉出帳號");
  w.addValueField({120, 220, 170, 20}, "0050123456789012")->setFont(tk::fontWithName("Courier", 12));
  w.addLabelField({20, 195, 170, 20}, "金    額");
  w.addValueField({120, 195, 170, 20}, "NT$ 1,000")->setFont(tk::fontWithName("Courier", 12));
  w.addButton({90, 95, 50, 30}, "確認");
  w.addButton({160, 95, 50, 30}, "取消");
  w.addLabelField({40, 60, 300, 20}, "請將金融卡拔出，重新插入後再按確認按鈕!")->setTextColor(tk::Color::Red);
  return w;
}

TEST_F(OnWayland, TheWindowOpensAndDrawsItsTextsWithoutAnXDisplay) {
  start("headless");
  std::unique_ptr<tk::Window> holder;
  tk::Window& window = transferWindow(holder);
  std::optional<std::vector<tk::DrawnText>> drawn;
  bool pictured = false;
  onceShown([&] {
    drawn = backend_->drawnTexts(window, 5);
    // Weston's screenshooter writes into the folder it runs in.
    const fs::path folder = fs::path(kOut) / "wayland-shots";
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (run("cd " + shellQuoted(folder.string()) + " && weston-screenshooter"))
      for (const auto& shot : fs::directory_iterator(folder)) {
        fs::rename(shot.path(), fs::path(kOut) / "wayland_window.png");
        pictured = true;
      }
    tk::stopModal();
  });
  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Stopped);
  ASSERT_TRUE(drawn) << "the renderer did not tell what it drew";
  EXPECT_EQ(drawn->size(), 7u) << "every text drawn";
  for (const tk::DrawnText& t : *drawn) {
    EXPECT_GT(t.text.width, 0) << "control " << t.control;
    EXPECT_LE(t.text.x + t.text.width, 300) << "control " << t.control;
  }
  EXPECT_TRUE(pictured) << "no picture from weston-screenshooter";
}

TEST_F(OnWayland, ALostCompositorEndsTheLoopAsLostAndNothingHangs) {
  start("headless");
  std::unique_ptr<tk::Window> holder;
  tk::Window& window = transferWindow(holder);
  onceShown([&] { weston->stop(); });
  const double start = realNow();
  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::RendererLost);
  EXPECT_LT(realNow() - start, 10.0);
  EXPECT_FALSE(backend_->rendererPid()) << "the renderer ended with its compositor";
}

// Keys typed on Weston's own keyboard (its X11 backend's window, on the test
// display) reach the window as on X: Tab 48, Return 36.
TEST_F(OnWayland, KeysReachTheWindowThroughTheCompositor) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "Weston's X11 backend needs the test display for its keyboard";
  const std::string testDisplay = std::getenv("DISPLAY");
  start("x11");
  std::unique_ptr<tk::Window> holder;
  tk::Window& window = transferWindow(holder);
  std::vector<int> codes;
  std::atomic<int> received{0};
  window.setKeyDownHandler([&](tk::Window&, const tk::KeyEvent& k) {
    codes.push_back(k.keyCode);
    ++received;
    if (k.keyCode == tk::kKeyReturn) tk::stopModal();
  });
  std::atomic<bool> typed{false};
  onceShown([&] {
    driver = std::thread([&, testDisplay] {
      const std::string x = "DISPLAY=" + shellQuoted(testDisplay) + " ";
      std::string ids;
      // A loaded machine (two cores, a test tier beside) starts the compositor slowly.
      for (int i = 0; i < 300 && ids.empty(); ++i) {
        run(x + "xdotool search --class '^Weston Compositor$'", &ids);
        if (ids.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (ids.empty()) return;
      const std::string id = ids.substr(0, ids.find('\n'));
      if (!run(x + "xdotool windowfocus --sync " + id)) return;
      // The compositor gives the window its keyboard a moment after showing
      // it: Tab until one arrives.
      for (int i = 0; i < 75 && received == 0; ++i) {
        run(x + "xdotool key Tab");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      typed = received == 1 && run(x + "xdotool key Return");
    });
  });
  auto limit = tk::scheduledTimer(45, [](tk::Timer&) { tk::abortModal(); }, false);
  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Stopped);
  limit->invalidate();
  driver.join();
  EXPECT_TRUE(typed);
  EXPECT_EQ(codes, (std::vector<int>{48, 36}));
}

}  // namespace
