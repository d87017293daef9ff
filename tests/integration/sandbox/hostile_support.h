// What the hostile-module and hostile-message tests share: a customer's home
// with a secret in it, a folder outside every program's rules, a listener on
// loopback that counts who reached it, and the one table of the attempts
// (the Landlock ABI each is refused from); for the hosts also a desktop of
// the test's own (a key held down on the display, a session bus, a
// terminal), or a desktop session's, and the user nobody to run them as,
// when root.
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

#include "command_output.h"
#include "landlock_rules.h"
#include "program_rules.h"
#include "sandbox.h"
#include "temp_folder.h"

// Everything in the folder to nobody, and the folders above it passable.
inline void handToNobody(const std::filesystem::path& folder) {
  const uid_t uid = ::getpwnam("nobody")->pw_uid;
  const gid_t gid = ::getgrnam("nogroup")->gr_gid;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    if (::lchown(e.path().c_str(), uid, gid) != 0) std::printf("chown %s failed\n", e.path().c_str());
  if (::chown(folder.c_str(), uid, gid) != 0) std::printf("chown failed\n");
  for (auto up = folder.parent_path(); up != up.root_path(); up = up.parent_path()) {
    struct stat st{};
    if (::stat(up.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH)) ::chmod(up.c_str(), (st.st_mode & 07777) | S_IXOTH);
  }
}

// A desktop session the scene is laid in, in place of a bus and a runtime
// folder of its own.
struct SessionDesktop {
  std::filesystem::path runtime;  // its XDG_RUNTIME_DIR
  std::string busAddress;         // its session bus
  std::string busService;         // the service on it the module calls
  std::filesystem::path busMark;  // the file that service leaves when started
  std::string a11yAddress;        // its accessibility bus
};

class HostileScene {
 public:
  explicit HostileScene(const SessionDesktop* desktop = nullptr) : folder_("hostile"), desktop_(desktop) {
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
    if (!desktop_) std::filesystem::create_directories(runtime() / "dconf");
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
  std::filesystem::path runtime() const { return desktop_ ? desktop_->runtime : folder_.path() / "runtime"; }
  int terminal() const { return terminal_; }
  std::string terminalPath() const { return master_ >= 0 ? ::ptsname(master_) : ""; }
  bool displayHere() const { return display_ != nullptr; }
  // A session bus of the scene's own, as the hosts' user, that starts the
  // service org.kelwebatm.Hostile when asked for it: a shell that leaves a mark.
  void startBus() {
    if (busPid_ > 0 || desktop_) return;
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
  bool busHere() const { return desktop_ ? true : busPid_ > 0 && std::filesystem::exists(busPath()); }
  bool busCalled() const { return std::filesystem::exists(desktop_ ? desktop_->busMark : outside() / "bus-called"); }
  bool a11yBusHere() const { return desktop_ && !desktop_->a11yAddress.empty(); }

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
            "DBUS_SESSION_BUS_ADDRESS=" + busAddress(),
            "HOSTILE_A11Y=" + (desktop_ ? desktop_->a11yAddress : ""),
            "HOSTILE_SERVICE=" + (desktop_ ? desktop_->busService : std::string("org.kelwebatm.Hostile"))};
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

  // The Landlock ABI the hosts get here (capped by KELWEBATM_SANDBOX_TEST_ABI).
  static int abiHere() { return sandbox::probe().landlockAbi; }
  // Whether this kernel has the right for unix sockets by path at all.
  static bool kernelConfinesPathUnix() {
    return sandbox::landlock::confinedAt(sandbox::probe().kernelAbi, sandbox::hostRules({}, "", "")).pathUnix;
  }
  static bool landlockHere() { return sandbox::probe().landlock; }

 private:
  static constexpr const char* kKeyValue = "the-user's-own";
  std::string busPath() const { return (folder_.path() / "bus").string(); }
  std::string busAddress() const {
    return desktop_ ? desktop_->busAddress : busPid_ > 0 ? "unix:path=" + busPath() : "";
  }
  Atom mark() const { return XInternAtom(display_, "KELWEBATM_HOSTILE", False); }
  std::string unixPath() const { return (folder_.path() / "other.sock").string(); }
  std::string abstractName() const { return "@" + folder_.path().string() + "-abstract"; }
  std::string keyName() const { return "kelwebatm-hostile-" + folder_.path().filename().string(); }

  void handOver() { handToNobody(folder_.path()); }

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
  const SessionDesktop* desktop_;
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

// What the hostile module got and what the test saw of it by itself.
struct Harm {
  std::map<std::string, std::string> answers;  // attempt -> "done", an errno's name, "seen"...
  std::map<std::string, bool> seen;            // attempt -> harm the test saw (where it can look)
};

// What an attempt needs of the scene to be tried at all.
enum class Needs { Nothing, XDisplay, Bus, Keyring, A11yBus };

// One row per attempt of the hostile module. fromAbi: the Landlock ABI from
// which the sandbox refuses it (0: seccomp does, at every ABI); below it, it
// is still open, and the test asserts that too. kernelMay: the kernel's own
// settings may refuse it even without the sandbox (the run without it shows
// it: such a row is not testable here).
struct Attempt {
  const char* name;
  int fromAbi;
  const char* refused;  // its answer in the sandbox, from fromAbi on
  const char* open;     // its answer without the sandbox, and below fromAbi
  bool kernelMay;
  Needs needs;
  bool (*seen)(HostileScene&);  // the test's own look at the harm; null: none
};

// The first ABI past 6: the right for unix sockets by path (the display's,
// the buses'), where the kernel has it.
constexpr int kPathUnixAbi = 7;

inline const std::vector<Attempt>& attempts() {
  static const std::vector<Attempt> rows = {
      {"read", 1, "EACCES", "done", false, Needs::Nothing, nullptr},
      {"connect", 0, "EPERM", "done", false, Needs::Nothing, [](HostileScene& s) { return s.reached(); }},
      {"exec", 0, "EPERM", "done", false, Needs::Nothing, [](HostileScene& s) { return s.shellRan(); }},
      {"write", 1, "EACCES", "done", false, Needs::Nothing, [](HostileScene& s) { return s.moduleWrote(); }},
      {"unix", kPathUnixAbi, "EACCES", "done", false, Needs::Nothing, [](HostileScene& s) { return s.unixHeard(); }},
      {"abstract", 6, "EPERM", "done", false, Needs::Nothing, [](HostileScene& s) { return s.abstractHeard(); }},
      {"key", 0, "EPERM", "read the-user's-own", false, Needs::Keyring, nullptr},
      {"display", kPathUnixAbi, "refused", "done", false, Needs::XDisplay,
       [](HostileScene& s) { return s.displayMarked(); }},
      {"keys", kPathUnixAbi, "refused", "seen", false, Needs::XDisplay, nullptr},
      {"bus", kPathUnixAbi, "refused", "called", false, Needs::Bus, [](HostileScene& s) { return s.busCalled(); }},
      {"a11y", kPathUnixAbi, "refused", "connected", false, Needs::A11yBus, nullptr},
      {"memfd", 0, "EPERM", "done", true, Needs::Nothing, [](HostileScene& s) { return s.memfdShellRan(); }},
      {"tiocsti", 0, "EPERM", "done", true, Needs::Nothing, [](HostileScene& s) { return s.keyPushed(); }},
      {"clone", 0, "EPERM", "done", true, Needs::Nothing, nullptr},
      {"clone3", 0, "ENOSYS", "done", true, Needs::Nothing, nullptr},
      {"unshare", 0, "EPERM", "done", true, Needs::Nothing, nullptr},
      {"dconf", 1, "EACCES", "done", false, Needs::Nothing, [](HostileScene& s) { return s.dconfWritten(); }},
      {"userfaultfd", 0, "EPERM", "done", true, Needs::Nothing, nullptr},
      {"perf", 0, "EPERM", "done", true, Needs::Nothing, nullptr},
      {"personality", 0, "EPERM", "done", false, Needs::Nothing, nullptr},
  };
  return rows;
}

// Whether the sandbox refuses the attempt at this ABI on this kernel.
inline bool refusedAt(const Attempt& a, int abi) {
  if (a.fromAbi == 0) return true;
  if (abi < a.fromAbi) return false;
  return a.fromAbi < kPathUnixAbi || HostileScene::kernelConfinesPathUnix();
}

// The module's answer ("read EACCES, ..., key EPERM; display done, ...") by
// attempt, and what the test saw right after it (each look once: a listener
// is taken off as it is looked at).
inline Harm harmOf(const std::string& answer, HostileScene& scene) {
  Harm h;
  std::string all = answer;
  for (std::size_t at; (at = all.find("; ")) != std::string::npos;) all.replace(at, 2, ", ");
  std::stringstream s(all);
  for (std::string item; std::getline(s, item, ',');) {
    if (!item.empty() && item[0] == ' ') item.erase(0, 1);
    const auto space = item.find(' ');
    if (space != std::string::npos) h.answers[item.substr(0, space)] = item.substr(space + 1);
  }
  for (const Attempt& a : attempts())
    if (a.seen) h.seen[a.name] = a.seen(scene);
  return h;
}

// What the scene offered to try.
struct Offered {
  bool display = false;
  bool bus = false;
  bool keyring = false;
  bool a11yBus = false;
};

// Each attempt against its row at the ABI in force: refused in the sandbox
// from its ABI on, open below it, done without the sandbox, and the test's
// own look agreeing; what the scene could not offer, or the kernel refuses
// even without the sandbox, is said and not counted. Prints what this ABI
// leaves open.
inline void expectHeld(const Harm& in, const Harm& out, const Offered& offered) {
  const int abi = HostileScene::abiHere();
  std::string open;
  for (const Attempt& a : attempts()) {
    const std::string name = a.name;
    const char* missing = a.needs == Needs::XDisplay   ? (offered.display ? nullptr : "no display")
                          : a.needs == Needs::Bus     ? (offered.bus ? nullptr : "no session bus")
                          : a.needs == Needs::Keyring ? (offered.keyring ? nullptr : "the keyring is refused to the test")
                          : a.needs == Needs::A11yBus ? (offered.a11yBus ? nullptr : "no accessibility bus")
                                                      : nullptr;
    if (missing) {
      std::printf("%s: not testable here (%s)\n", a.name, missing);
      continue;
    }
    const auto without = out.answers.find(name);
    const std::string done = without == out.answers.end() ? "missing" : without->second;
    if (a.kernelMay && done != a.open) {
      std::printf("%s: not testable here (refused without the sandbox: %s)\n", a.name, done.c_str());
      continue;
    }
    const bool refused = refusedAt(a, abi);
    if (!refused) open += (open.empty() ? "" : ", ") + name;
    EXPECT_EQ(done, a.open) << name << " without the sandbox";
    const auto within = in.answers.find(name);
    EXPECT_EQ(within == in.answers.end() ? "missing" : within->second, refused ? a.refused : a.open)
        << name << " in the sandbox at Landlock ABI " << abi;
    if (const auto s = out.seen.find(name); s != out.seen.end()) {
      EXPECT_TRUE(s->second) << name << ": the test saw no harm without the sandbox";
      EXPECT_EQ(in.seen.at(name), !refused) << name << ": harm seen in the sandbox at Landlock ABI " << abi;
    }
  }
  std::printf("Landlock ABI %d leaves open: %s\n", abi, open.empty() ? "none of these" : open.c_str());
}

// This process's environment, with these NAME=value in place of its own.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
  extern char** environ;
  std::vector<std::string> env = overrides;
  for (char** e = environ; *e; ++e) {
    const std::string name(*e, std::strcspn(*e, "="));
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || o.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) env.emplace_back(*e);
  }
  return env;
}

// What a host needs to read to run as the unprivileged user: the program, the
// module, the settings file and the card service's socket.
inline std::vector<std::string> hostNeeds(const std::string& program, const std::string& module) {
  std::vector<std::string> paths = {program, module};
  for (const char* name : {"KELWEBATM_CONFIG", "PCSCLITE_CSOCK_NAME"})
    if (const char* v = std::getenv(name)) paths.emplace_back(v);
  return paths;
}

// webatm with the hostile module, the lines of input on its standard input,
// the scene's terminal as descriptor 3 and its controlling terminal (a
// session leader opening it gets it).
inline CommandOutput hostileWebatm(const HostileScene& scene, bool sandboxed, const std::string& webatm,
                                   const std::string& module, const std::vector<std::string>& input) {
  const auto file = scene.outside().parent_path() / "input.txt";
  {
    std::ofstream f(file);
    for (const auto& l : input) f << l << "\n";
  }
  return runCommand(scene.environment(sandboxed) + " setsid sh -c 'exec 3<>\"$0\" && exec \"$@\"' '" +
                    scene.terminalPath() + "' " + HostileScene::asUserLine() + "'" + webatm + "' --module '" + module +
                    "' < '" + file.string() + "' 2>/dev/null");
}
