// A desktop session of the test's own, as a customer's login gives one: an
// X server with a window manager (where one is installed), the session bus
// on $XDG_RUNTIME_DIR/bus with the desktop's services (dconf, the
// accessibility bus, started on demand as a desktop starts them) and one of
// the test's that leaves a mark when started, an XDG_RUNTIME_DIR of the
// user's own with dconf in it, GTK's settings in the home. Everything of it
// runs as the hosts' user (nobody when the test is root). While it lives its
// variables are this process's, so what the test starts is in the session.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostile_support.h"
#include "temp_folder.h"
#include "x_tools.h"

extern char** environ;

class DesktopSession {
 public:
  DesktopSession() : folder_("desktop") { ok_ = start(); }
  ~DesktopSession() {
    for (const pid_t pid : {wm_, bus_, xserver_})
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    for (const auto& [name, value] : saved_)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
  }
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  bool ok() const { return ok_; }
  const std::string& problem() const { return problem_; }
  bool windowManager() const { return windowManager_; }
  bool dconfHere() const { return std::filesystem::exists(runtime() / "dconf"); }
  std::filesystem::path home() const { return folder_.path() / "home"; }
  std::filesystem::path runtime() const { return folder_.path() / "runtime"; }
  std::filesystem::path outside() const { return folder_.path() / "outside"; }
  static std::string busService(int run) { return "org.kelwebatm.Hostile.Run" + std::to_string(run); }
  std::filesystem::path busMark(int run) const { return outside() / ("bus-called-" + std::to_string(run)); }
  // Runs of the hostile module a session serves: each host, with and without the sandbox.
  static constexpr int kRuns = 4;
  // What the hostile scene is laid in, for the module's run 0 to kRuns - 1.
  SessionDesktop desktop(int run) const {
    return {runtime(), "unix:path=" + (runtime() / "bus").string(), busService(run), busMark(run), a11y_};
  }
  // A shell command as the session's user, in the session.
  static bool runAsUser(const std::string& command, std::string* output = nullptr) {
    return run(HostileScene::asUserLine() + "sh -c " + shellQuoted(command), output);
  }

 private:
  // Each part of the session in the order a login starts them; false with the reason.
  bool start() {
    if (!folder_.ok()) return fail("no folder");
    namespace fs = std::filesystem;
    for (const auto& d : {home() / ".config" / "gtk-3.0", home() / ".local" / "share" / "dbus-1" / "services",
                          runtime(), outside()})
      fs::create_directories(d);
    ::chmod(runtime().c_str(), 0700);
    std::ofstream(home() / ".config" / "gtk-3.0" / "settings.ini")
        << "[Settings]\ngtk-theme-name=Adwaita\ngtk-font-name=Liberation Sans 11\ngtk-enable-animations=true\n";
    // One service per run of the hostile module: a service that never takes
    // its name stays "being started" for the bus, which starts it once.
    for (int run = 0; run < kRuns; ++run)
      std::ofstream(home() / ".local" / "share" / "dbus-1" / "services" / (busService(run) + ".service"))
          << "[D-BUS Service]\nName=" << busService(run) << "\nExec=/bin/sh -c \"echo called > "
          << busMark(run).string() << "\"\n";
    if (HostileScene::unprivileged()) handToNobody(folder_.path());
    if (!startDisplay()) return fail("no X server");
    set("DISPLAY", display_);
    set("HOME", home().string());
    set("XDG_RUNTIME_DIR", runtime().string());
    set("XDG_SESSION_TYPE", "x11");
    set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (runtime() / "bus").string());
    // The bus looks for the user's services by the user database's home,
    // not $HOME: name the folder.
    set("XDG_DATA_HOME", (home() / ".local" / "share").string());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "NO_AT_BRIDGE", "GTK_A11Y",
                             "WAYLAND_DISPLAY", "GSETTINGS_BACKEND", "XAUTHORITY"})
      set(name, std::nullopt);
    bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + (runtime() / "bus").string()},
                 "bus.log");
    if (!waitFor([&] { return fs::exists(runtime() / "bus"); })) return fail("no session bus");
    windowManager_ = run("command -v openbox");
    if (windowManager_) {
      wm_ = spawn({"openbox", "--sm-disable"}, "wm.log");
      if (!waitFor([&] { return managed(); })) return fail("the window manager did not start");
    }
    // A setting written as a desktop's settings panel would: through the
    // bus to dconf, which keeps its files in the home and the runtime folder.
    if (!runAsUser("gsettings set org.gtk.Settings.FileChooser show-hidden true"))
      return fail("gsettings could not write through dconf");
    // The accessibility bus, started by the session bus the way GTK asks for it.
    std::string reply;
    if (runAsUser("dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
                  "org.a11y.Bus.GetAddress",
                  &reply)) {
      const auto from = reply.find_first_not_of(" \t\n");
      const auto to = reply.find_last_not_of(" \t\n");
      if (from != std::string::npos) a11y_ = reply.substr(from, to - from + 1);
    }
    std::printf("desktop session: display %s, window manager %s, session bus %s, accessibility bus %s\n",
                display_.c_str(), windowManager_ ? "openbox" : "none", std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                a11y_.empty() ? "none" : a11y_.c_str());
    return true;
  }
  static bool waitFor(const auto& done, int seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool fail(const std::string& why) {
    problem_ = why;
    return false;
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

  // As the session's user, its output in a log of the session.
  pid_t spawn(std::vector<std::string> args, const std::string& log, bool asUser = true) {
    if (asUser) args.insert(args.begin(), HostileScene::asUser().begin(), HostileScene::asUser().end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (folder_.path() / log).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // An X server on the first free display of :200 to :289 (its lock file
  // decides, as between runs in other network namespaces).
  bool startDisplay() {
    for (int n = 200; n < 290; ++n) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      const std::string name = ":" + std::to_string(n);
      xserver_ = spawn({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, "xvfb.log", false);
      const bool up = waitFor(
          [&] {
            if (::waitpid(xserver_, nullptr, WNOHANG) != 0) return true;
            Display* d = XOpenDisplay(name.c_str());
            if (d) XCloseDisplay(d);
            return d != nullptr;
          },
          5);
      if (up && ::kill(xserver_, 0) == 0 && ::waitpid(xserver_, nullptr, WNOHANG) == 0) {
        display_ = name;
        return true;
      }
      ::kill(xserver_, SIGTERM);
      ::waitpid(xserver_, nullptr, 0);
      xserver_ = -1;
    }
    return false;
  }
  // Whether a window manager has taken the screen (its check window on the root).
  bool managed() const {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                       XA_WINDOW, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    XCloseDisplay(d);
    return count == 1;
  }

  TempFolder folder_;
  std::string display_;
  std::string a11y_;
  std::string problem_;
  bool ok_ = false;
  bool windowManager_ = false;
  pid_t xserver_ = -1;
  pid_t bus_ = -1;
  pid_t wm_ = -1;
  std::map<std::string, std::optional<std::string>> saved_;
};
