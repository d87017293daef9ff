#include "program_rules.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace sandbox {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// $NAME, else $HOME/fallback; "" when neither is set.
std::string xdgFolder(const char* name, const char* fallback) {
  if (const std::string v = env(name); !v.empty()) return v;
  if (const std::string home = env("HOME"); !home.empty()) return home + "/" + fallback;
  return "";
}

void addEach(std::vector<std::string>* to, const std::string& colonList) {
  std::stringstream s(colonList);
  for (std::string item; std::getline(s, item, ':');)
    if (!item.empty()) to->push_back(item);
}

void addBelow(std::vector<std::string>* to, const std::string& folder, std::initializer_list<const char*> names) {
  if (folder.empty()) return;
  for (const char* n : names) to->push_back(folder + "/" + n);
}

// Every program: the system's libraries (loaded lazily too: gconv, NSS, GIO
// and GTK modules), its shared data (locales, fonts, icons, themes), the
// loader's and the C library's files, /proc (the sanitizers and valgrind read
// their maps there), the processor count and the random devices.
void addSystem(Rules* r) {
  for (const char* p : {"/usr", "/lib", "/lib64", "/etc/ld.so.cache", "/etc/ld.so.preload", "/etc/localtime",
                        "/etc/nsswitch.conf", "/etc/passwd", "/etc/group", "/etc/locale.alias", "/proc",
                        "/sys/devices/system/cpu", "/dev/urandom", "/dev/random"})
    r->read.emplace_back(p);
  r->write.emplace_back("/dev/null");
}

// What a GTK program reads to draw: fonts and their caches, GTK's and the
// desktop's settings, the X authority for the display, the message bus's
// machine id (the accessibility bus).
void addDesktop(Rules* r) {
  for (const char* p : {"/etc/fonts", "/etc/gtk-3.0", "/etc/xdg", "/etc/X11", "/etc/machine-id",
                        "/var/lib/dbus/machine-id", "/var/cache/fontconfig"})
    r->read.emplace_back(p);
  addEach(&r->read, env("XDG_DATA_DIRS"));
  addEach(&r->read, env("XDG_CONFIG_DIRS"));
  if (const std::string x = env("XAUTHORITY"); !x.empty())
    r->read.push_back(x);
  else if (const std::string home = env("HOME"); !home.empty())
    r->read.push_back(home + "/.Xauthority");
  addBelow(&r->read, xdgFolder("XDG_CONFIG_HOME", ".config"), {"gtk-3.0", "fontconfig", "dconf", "glib-2.0"});
  addBelow(&r->read, xdgFolder("XDG_DATA_HOME", ".local/share"), {"fonts", "icons", "themes", "mime"});
  addBelow(&r->read, xdgFolder("XDG_CACHE_HOME", ".cache"), {"fontconfig"});
  addBelow(&r->read, env("HOME"), {".fonts", ".fonts.conf", ".icons", ".themes"});
  // GSettings' change marker, rewritten in place.
  addBelow(&r->write, env("XDG_RUNTIME_DIR"), {"dconf"});
}

// Where a GTK program reaches its display and the buses it asks at start-up
// (the session bus, for the accessibility bus): the renderer's launcher
// allows them, the renderer drops them once its display is open.
void addDesktopSockets(Rules* r) {
  r->connect.emplace_back("/tmp/.X11-unix");
  addBelow(&r->connect, env("XDG_RUNTIME_DIR"), {"bus", "at-spi", "wayland-0"});
  const std::string bus = env("DBUS_SESSION_BUS_ADDRESS");
  if (const auto at = bus.find("unix:path="); at != std::string::npos)
    r->connect.push_back(bus.substr(at + 10, bus.find_first_of(",;", at) - at - 10));
}

std::string parentOf(const std::string& path) {
  std::error_code ec;
  return fs::weakly_canonical(fs::absolute(path, ec), ec).parent_path().string();
}

}  // namespace

Rules hostRules(const std::vector<std::string>& modulePaths, const std::string& settingsPath,
                const std::string& serviceSocket) {
  Rules r;
  addSystem(&r);
  // The install folder (the module, its keypad images), the settings file.
  for (const auto& path : modulePaths) r.read.push_back(parentOf(path));
  if (const std::string images = env("KELWEBATM_RESOURCES"); !images.empty()) r.read.push_back(images);
  if (!settingsPath.empty()) r.read.push_back(settingsPath);
  // The card service: the folder of its socket, handed in (the folder, not
  // the file, so that a restarted service's new socket is reached too).
  if (!serviceSocket.empty()) {
    r.read.push_back(parentOf(serviceSocket));
    r.connect.push_back(parentOf(serviceSocket));
  }
  // No desktop: the renderer is the launcher's, not ours.
  r.abstractUnix = false;
  r.runPrograms = false;
  return r;
}

Rules launcherRules(const std::string& rendererProgram) {
  Rules r;
  addSystem(&r);
  addDesktop(&r);
  addDesktopSockets(&r);
  r.execute.push_back(rendererProgram);
  r.memoryFiles = true;  // the renderer's, which inherits this filter
  return r;
}

Rules rendererRules() {
  std::error_code ec;
  const std::string programDir = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
  Rules r;
  addSystem(&r);
  addDesktop(&r);
  // The keypad images, where the module sends them from.
  if (const std::string images = env("KELWEBATM_RESOURCES"); !images.empty()) r.read.push_back(images);
  r.read.push_back(programDir + "/resources");
  r.read.push_back(programDir + "/../../plugin/resources");
  // Its display is open: no new connection to anything, no program; its
  // drawing buffers on Wayland are memory files.
  r.abstractUnix = false;
  r.runPrograms = false;
  r.memoryFiles = true;
  return r;
}

}  // namespace sandbox
