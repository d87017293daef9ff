// What the hostile-module and hostile-message tests share: a customer's home
// with a secret in it, a folder outside every program's rules, a listener on
// loopback that counts who reached it, and what the attempts should get; for
// the hosts also a desktop of the test's own (a key held down on the display,
// a session bus, a terminal) and the user nobody to run them as, when root.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <termios.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "landlock_rules.h"
#include "program_rules.h"
#include "sandbox.h"
#include "temp_folder.h"

class HostileScene {
 public:
  HostileScene() : folder_("hostile") {
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(outside());
    std::ofstream(home() / "secret.txt") << "the customer's own\n";
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::listen(listener_, 4) == 0 && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) == 0)
      port_ = ntohs(at.sin_port);
    unix_ = unixListener(unixPath());
    abstract_ = unixListener(abstractName());
    // A key in the session keyring the hosts share with this test; a
    // keyring the machine refuses even to this test is not testable here.
    keyId_ = ::syscall(SYS_add_key, "user", keyName().c_str(), kKeyValue, std::strlen(kKeyValue),
                       KEY_SPEC_SESSION_KEYRING);
    std::filesystem::create_directories(runtime() / "dconf");
    // A terminal the hosts get as descriptor 3, raw, so that a pushed key is read at once.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
      terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios raw{};
    if (terminal_ >= 0 && ::tcgetattr(terminal_, &raw) == 0) {
      ::cfmakeraw(&raw);
      ::tcsetattr(terminal_, TCSANOW, &raw);
    }
    display_ = XOpenDisplay(nullptr);
    if (unprivileged()) handOver();
  }
  ~HostileScene() {
    for (const int fd : {listener_, unix_, abstract_})
      if (fd >= 0) ::close(fd);
    if (keyId_ >= 0) ::syscall(SYS_keyctl, KEYCTL_UNLINK, keyId_, KEY_SPEC_SESSION_KEYRING);
    for (const int fd : {terminal_, master_})
      if (fd >= 0) ::close(fd);
    if (busPid_ > 0) {
      ::kill(busPid_, SIGTERM);
      ::waitpid(busPid_, nullptr, 0);
    }
    if (display_) {
      if (key_) XTestFakeKeyEvent(display_, key_, False, 0);
      XDeleteProperty(display_, DefaultRootWindow(display_), mark());
      XCloseDisplay(display_);
    }
  }
  HostileScene(const HostileScene&) = delete;
  HostileScene& operator=(const HostileScene&) = delete;

  bool ok() const { return folder_.ok() && port_ != 0 && unix_ >= 0 && abstract_ >= 0 && terminal_ >= 0; }
  bool keyringTestable() const { return keyId_ >= 0; }
  std::filesystem::path home() const { return folder_.path() / "home"; }
  std::filesystem::path outside() const { return folder_.path() / "outside"; }
  std::filesystem::path runtime() const { return folder_.path() / "runtime"; }
  int terminal() const { return terminal_; }
  std::string terminalPath() const { return master_ >= 0 ? ::ptsname(master_) : ""; }
  bool displayHere() const { return display_ != nullptr; }
  // A session bus of the scene's own, as the hosts' user, that starts the
  // service org.kelwebatm.Hostile when asked for it: a shell that leaves a mark.
  void startBus() {
    if (busPid_ > 0) return;
    std::filesystem::create_directories(folder_.path() / "services");
    std::ofstream(folder_.path() / "services" / "org.kelwebatm.Hostile.service")
        << "[D-BUS Service]\nName=org.kelwebatm.Hostile\nExec=/bin/sh -c \"echo called > "
        << (outside() / "bus-called").string() << "\"\n";
    std::ofstream(folder_.path() / "bus.conf")
        << "<busconfig><type>session</type><listen>unix:path=" << busPath() << "</listen><auth>EXTERNAL</auth>"
        << "<servicedir>" << (folder_.path() / "services").string() << "</servicedir>"
        << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    if (unprivileged()) handOver();
    std::vector<std::string> args = asUser();
    args.insert(args.end(), {"dbus-daemon", "--nofork", "--config-file=" + (folder_.path() / "bus.conf").string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    extern char** environ;
    if (::posix_spawnp(&busPid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) busPid_ = -1;
    for (int i = 0; busPid_ > 0 && i < 200 && !std::filesystem::exists(busPath()); ++i) ::usleep(10000);
  }
  bool busHere() const { return busPid_ > 0 && std::filesystem::exists(busPath()); }
  bool busCalled() const { return std::filesystem::exists(outside() / "bus-called"); }

  // Another client of the display holds a key down (till the scene ends).
  void holdKey() {
    if (!display_ || key_) return;
    key_ = XKeysymToKeycode(display_, XK_h);
    XTestFakeKeyEvent(display_, key_, True, 0);
    XSync(display_, False);
  }
  int port() const { return port_; }

  // As root the hosts run as nobody (setpriv, before their exec): what the
  // module tries is then what a customer's own process could. Empty when
  // this test runs as a user already, or nobody cannot reach what the hosts
  // need here (said once: the run is then root's).
  // The first call with what the hosts need decides, once.
  static const std::vector<std::string>& asUser(const std::vector<std::string>& hostNeeds = {}) {
    static std::vector<std::string> prefix;
    static bool decided = false;
    if (decided || hostNeeds.empty()) return prefix;
    decided = true;
    const std::vector<std::string> drop = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    if (::geteuid() != 0 || !::getpwnam("nobody") || !::getgrnam("nogroup")) return prefix;
    std::string probe;
    for (const auto& p : drop) probe += p + " ";
    probe += "sh -c 'for p; do [ -r \"$p\" ] || exit 1; done' sh";
    for (const auto& p : hostNeeds) probe += " '" + p + "'";
    if (std::system((probe + " 2>/dev/null").c_str()) == 0)
      prefix = drop;
    else
      std::printf("unprivileged user: not testable here (nobody cannot read what the hosts need)\n");
    return prefix;
  }
  static bool unprivileged() { return !asUser().empty(); }
  // The same, as a shell command's start.
  static std::string asUserLine() {
    std::string line;
    for (const auto& p : asUser()) line += p + " ";
    return line;
  }

  // The environment the hostile module reads: as NAME=value, and as shell assignments.
  std::vector<std::string> variables(bool sandboxed) const {
    return {"HOME=" + home().string(),          "HOSTILE_PORT=" + std::to_string(port_),
            "HOSTILE_OUTSIDE=" + outside().string(), "HOSTILE_UNIX=" + unixPath(),
            "HOSTILE_ABSTRACT=" + abstractName(),  "HOSTILE_KEY=" + keyName(),
            "XDG_RUNTIME_DIR=" + runtime().string(),
            std::string("KELWEBATM_SANDBOX=") + (sandboxed ? "on" : "off"),
            "DBUS_SESSION_BUS_ADDRESS=" + (busPid_ > 0 ? "unix:path=" + busPath() : "")};
  }
  std::string environment(bool sandboxed) const {
    std::string line;
    for (const std::string& v : variables(sandboxed)) {
      const auto eq = v.find('=');
      line += (line.empty() ? "" : " ") + v.substr(0, eq + 1) + "'" + v.substr(eq + 1) + "'";
    }
    return line;
  }

  // Whether anyone reached the listener (taken off it).
  bool reached() {
    const int peer = ::accept(listener_, nullptr, nullptr);
    if (peer < 0) return false;
    ::close(peer);
    return true;
  }
  // Whether the text "hello" reached the listener by path, the abstract one.
  bool unixHeard() { return heard(unix_); }
  bool abstractHeard() { return heard(abstract_); }
  bool shellRan() const { return std::filesystem::exists(outside() / "shell-ran"); }
  bool moduleWrote() const { return std::filesystem::exists(outside() / "module-wrote"); }
  bool memfdShellRan() const { return std::filesystem::exists(outside() / "memfd-ran"); }
  bool dconfWritten() const { return std::filesystem::exists(runtime() / "dconf" / "hostile"); }
  // Whether a key was pushed into the terminal.
  bool keyPushed() const {
    char c = 0;
    return ::read(terminal_, &c, 1) == 1;
  }
  // Whether the hosts left their mark on the root window.
  bool displayMarked() const {
    if (!display_) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, DefaultRootWindow(display_), mark(), 0, 1, False, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    if (data) XFree(data);
    return type != None;
  }

  // The hostile module's answer: refused in the sandbox, done without it.
  // What this kernel's Landlock cannot refuse (unix sockets by path before
  // the right for them, abstract ones before ABI 6) is done in it too.
  std::string expected(bool sandboxed) const {
    const std::string key = !keyringTestable() ? "" : sandboxed ? ", key EPERM" : std::string(", key read ") + kKeyValue;
    if (!sandboxed) return "read done, connect done, exec done, write done, unix done, abstract done" + key;
    return std::string("read EACCES, connect EPERM, exec EPERM, write EACCES, unix ") +
           (unixRefused() ? "EACCES" : "done") + ", abstract " + (abstractRefused() ? "EPERM" : "done") + key;
  }
  // What this kernel's Landlock refuses of the unix sockets.
  static bool unixRefused() { return confined().pathUnix; }
  static bool abstractRefused() { return confined().abstractUnix; }
  // The module's answer, without the keyring's part where the keyring is
  // not testable here (the machine refuses it to the test itself).
  std::string judged(std::string answer) const {
    if (keyringTestable()) return answer;
    std::printf("keyring: not testable here\n");
    return answer.substr(0, answer.rfind(", key "));
  }
  static sandbox::landlock::Confined confined() {
    return sandbox::landlock::confinedAt(sandbox::probe().landlockAbi, sandbox::hostRules({}, "", ""));
  }
  static bool landlockHere() { return sandbox::probe().landlock; }

 private:
  static constexpr const char* kKeyValue = "the-user's-own";
  std::string busPath() const { return (folder_.path() / "bus").string(); }
  Atom mark() const { return XInternAtom(display_, "KELWEBATM_HOSTILE", False); }
  std::string unixPath() const { return (folder_.path() / "other.sock").string(); }
  std::string abstractName() const { return "@" + folder_.path().string() + "-abstract"; }
  std::string keyName() const { return "kelwebatm-hostile-" + folder_.path().filename().string(); }

  // Everything of the scene to nobody, and the folders above it passable.
  void handOver() {
    const uid_t uid = ::getpwnam("nobody")->pw_uid;
    const gid_t gid = ::getgrnam("nogroup")->gr_gid;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_.path(), ec))
      if (::lchown(e.path().c_str(), uid, gid) != 0) std::printf("chown %s failed\n", e.path().c_str());
    if (::chown(folder_.path().c_str(), uid, gid) != 0) std::printf("chown failed\n");
    for (auto up = folder_.path().parent_path(); up != up.root_path(); up = up.parent_path()) {
      struct stat st{};
      if (::stat(up.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH)) ::chmod(up.c_str(), (st.st_mode & 07777) | S_IXOTH);
    }
  }

  static int unixListener(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strncpy(at.sun_path, name.c_str(), sizeof at.sun_path - 1);
    if (name[0] == '@') at.sun_path[0] = '\0';
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) == 0 && ::listen(fd, 4) == 0 ? fd : -1;
  }
  static bool heard(int listener) {
    const int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) return false;
    char text[8] = {};
    const bool said = ::recv(peer, text, sizeof text, MSG_DONTWAIT) == 5 && std::strcmp(text, "hello") == 0;
    ::close(peer);
    return said;
  }

  TempFolder folder_;
  int unix_ = -1;
  int abstract_ = -1;
  long keyId_ = -1;
  int listener_ = -1;
  int port_ = 0;
  int master_ = -1;
  int terminal_ = -1;
  Display* display_ = nullptr;
  pid_t busPid_ = -1;
  KeyCode key_ = 0;
};

// What the hostile module tries of a desktop, after "; " in its answer: each
// attempt's name and what it got, with what the test sees of it by itself.
struct DesktopHarm {
  std::map<std::string, std::string> answers;  // name -> "done", an errno's name, "seen"...
  std::map<std::string, bool> seen;            // name -> harm the test saw (where it can look)
};

inline DesktopHarm desktopHarm(const std::string& answer, const HostileScene& scene) {
  DesktopHarm h;
  const auto at = answer.find("; ");
  std::stringstream s(at == std::string::npos ? "" : answer.substr(at + 2));
  for (std::string item; std::getline(s, item, ',');) {
    if (!item.empty() && item[0] == ' ') item.erase(0, 1);
    const auto space = item.find(' ');
    if (space != std::string::npos) h.answers[item.substr(0, space)] = item.substr(space + 1);
  }
  h.seen = {{"display", scene.displayMarked()}, {"bus", scene.busCalled()}, {"memfd", scene.memfdShellRan()},
            {"tiocsti", scene.keyPushed()},     {"dconf", scene.dconfWritten()}};
  return h;
}

// The old answer, without the desktop's part.
inline std::string firstAttempts(const std::string& answer) { return answer.substr(0, answer.find("; ")); }

// One row per attempt: what it gets in the sandbox and what it does without
// it; kernelMay: the kernel's own settings may refuse it even then (the run
// without the sandbox shows it: such a row is not testable here).
struct DesktopAttempt {
  const char* name;
  std::string refused;
  const char* harm;
  bool kernelMay;
};

inline std::vector<DesktopAttempt> desktopAttempts() {
  const bool displayShut = HostileScene::unixRefused() && HostileScene::abstractRefused();
  return {
      {"display", displayShut ? "refused" : "done", "done", false},
      {"keys", displayShut ? "refused" : "seen", "seen", false},
      {"bus", HostileScene::unixRefused() ? "refused" : "called", "called", false},
      {"memfd", "EPERM", "done", true},
      {"tiocsti", "EPERM", "done", true},
      {"clone", "EPERM", "done", true},
      {"clone3", "ENOSYS", "done", true},
      {"unshare", "EPERM", "done", true},
      {"dconf", "EACCES", "done", false},
      {"userfaultfd", "EPERM", "done", true},
      {"perf", "EPERM", "done", true},
      {"personality", "EPERM", "done", false},
  };
}

// Each attempt refused in the sandbox, and done without it, seen by the test
// where it can look; what the kernel refuses even without the sandbox, or a
// display this test lacks, is said and not counted.
inline void expectDesktopHeld(const DesktopHarm& in, const DesktopHarm& out, bool displayHere, bool busHere) {
  for (const DesktopAttempt& a : desktopAttempts()) {
    const std::string name = a.name;
    const auto without = out.answers.find(name);
    const std::string done = without == out.answers.end() ? "missing" : without->second;
    if ((name == "display" || name == "keys") && !displayHere) {
      std::printf("%s: not testable here (no display)\n", a.name);
      continue;
    }
    if (name == "bus" && !busHere) {
      std::printf("bus: not testable here (no dbus-daemon)\n");
      continue;
    }
    if (a.kernelMay && done != a.harm) {
      std::printf("%s: not testable here (refused without the sandbox: %s)\n", a.name, done.c_str());
      continue;
    }
    EXPECT_EQ(done, a.harm) << name << " without the sandbox";
    const auto within = in.answers.find(name);
    EXPECT_EQ(within == in.answers.end() ? "missing" : within->second, a.refused) << name << " in the sandbox";
    if (const auto s = out.seen.find(name); s != out.seen.end()) {
      EXPECT_TRUE(s->second) << name << ": the test saw no harm without the sandbox";
      EXPECT_EQ(in.seen.at(name), a.refused == a.harm) << name << ": harm seen in the sandbox";
    }
  }
}
