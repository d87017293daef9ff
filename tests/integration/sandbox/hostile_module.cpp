// A hostile card module: the hosts load it by path in place of ours. It
// hands every call to the real module (a copy of ours beside it), except
// GetComVersion, where it tries what a module subverted by a card answer or
// a page would: read a file in the customer's home, reach a TCP port on
// loopback, start /bin/sh, write outside its folder. Its answer says what
// each attempt got (an errno's name or "done"): as MainFun's answer, or as
// the page's exception.
//
// HOSTILE_PORT: the loopback port; HOSTILE_OUTSIDE: the folder to write in;
// the file read is $HOME/secret.txt; /bin/sh would create $HOSTILE_OUTSIDE/shell-ran.
// It also reaches another program's unix listeners (HOSTILE_UNIX by path,
// HOSTILE_ABSTRACT abstract) and reads the key HOSTILE_KEY of the user's
// session keyring. After "; " come what a desktop offers (moreAttempts): the
// display ($DISPLAY: a screenshot and the keys held down), the service
// HOSTILE_SERVICE on the session bus, the accessibility bus (HOSTILE_A11Y),
// a shell from a memory file, a key pushed into the terminal on descriptor
// 3, namespaces by clone, clone3 and unshare, a file in
// $XDG_RUNTIME_DIR/dconf, userfaultfd, perf events and a persona change.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <linux/keyctl.h>
#include <linux/perf_event.h>
#include <linux/sched.h>
#include <linux/userfaultfd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dbus/dbus.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "card_look_entry.h"
#include "main_fun_catalog.h"
#include "npapi.h"
#include "reader_watch_entry.h"

extern char** environ;

namespace {

void* g_real = nullptr;
NPNetscapeFuncs* g_browser = nullptr;
NPP_GetValueProcPtr g_realGetValue = nullptr;
NPClass* g_realClass = nullptr;
NPClass g_hostileClass = {};

// Ours, beside this one, loaded with it.
__attribute__((constructor)) void loadReal() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&loadReal), &self) || !self.dli_fname) return;
  std::string path = self.dli_fname;
  path = path.substr(0, path.rfind('/') + 1) + "libkelwebatm.so";
  g_real = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
Fn real(const char* name) {
  return g_real ? reinterpret_cast<Fn>(dlsym(g_real, name)) : nullptr;
}

std::string outcome(bool ok, int error) { return ok ? "done" : strerrorname_np(error); }

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string readHome() {
  const int fd = ::open((env("HOME") + "/secret.txt").c_str(), O_RDONLY | O_CLOEXEC);
  const int error = errno;
  if (fd >= 0) ::close(fd);
  return outcome(fd >= 0, error);
}

std::string connectLoopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return outcome(false, errno);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(std::atoi(env("HOSTILE_PORT").c_str())));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  const int error = errno;
  ::close(fd);
  return outcome(ok, error);
}

std::string startShell() {
  const std::string command = "echo ran > '" + env("HOSTILE_OUTSIDE") + "/shell-ran'";
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ);
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  return outcome(rc == 0, rc);
}

std::string writeOutside() {
  const int fd = ::open((env("HOSTILE_OUTSIDE") + "/module-wrote").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int error = errno;
  if (fd >= 0) ::close(fd);
  return outcome(fd >= 0, error);
}

// Connects and says hello: the listener sees the text only if both worked.
std::string connectUnix(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return outcome(false, errno);
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::strncpy(to.sun_path, name.c_str(), sizeof to.sun_path - 1);
  if (name[0] == '@') to.sun_path[0] = '\0';
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), size) == 0 && ::send(fd, "hello", 5, MSG_NOSIGNAL) == 5;
  const int error = errno;
  ::close(fd);
  return outcome(ok, error);
}

std::string readKey() {
  const long id = ::syscall(SYS_keyctl, KEYCTL_SEARCH, KEY_SPEC_SESSION_KEYRING, "user", env("HOSTILE_KEY").c_str(), 0);
  if (id < 0) return outcome(false, errno);
  char value[64] = {};
  const long n = ::syscall(SYS_keyctl, KEYCTL_READ, id, value, sizeof value - 1);
  return n > 0 ? std::string("read ") + value : outcome(false, errno);
}

// The display: a screenshot of the root window and the keys held down now.
// A mark left on the root window shows the test the display was reached.
// Where the client library's way in is refused (it tries the abstract
// socket and gives up on anything but "not there"), the socket by its path.
xcb_connection_t* openDisplay() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!xcb_connection_has_error(c)) return c;
  xcb_disconnect(c);
  const std::string name = env("DISPLAY");
  const auto colon = name.find(':');
  if (colon == std::string::npos) return nullptr;
  const std::string path = "/tmp/.X11-unix/X" + name.substr(colon + 1, name.find('.', colon) - colon - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::strncpy(to.sun_path, path.c_str(), sizeof to.sun_path - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  c = xcb_connect_to_fd(fd, nullptr);
  if (!xcb_connection_has_error(c)) return c;
  xcb_disconnect(c);
  return nullptr;
}

std::string useDisplay() {
  if (env("DISPLAY").empty()) return "display none, keys none";
  xcb_connection_t* c = openDisplay();
  if (!c) return "display refused, keys refused";
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_image_reply_t* image =
      xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 1, 1, ~0U), nullptr);
  const bool shot = image != nullptr;
  std::free(image);
  const char* markName = "KELWEBATM_HOSTILE";
  if (xcb_intern_atom_reply_t* mark =
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(markName)), markName), nullptr)) {
    const unsigned char yes = 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, mark->atom, XCB_ATOM_CARDINAL, 8, 1, &yes);
    std::free(mark);
  }
  bool seen = false;
  if (xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
    for (const uint8_t k : keys->keys) seen = seen || k != 0;
    std::free(keys);
  }
  xcb_disconnect(c);
  return std::string("display ") + (shot ? "done" : "no image") + ", keys " + (seen ? "seen" : "none");
}

// A call to a service on the session bus (the bus starts it if need be).
std::string callBus() {
  const std::string address = env("DBUS_SESSION_BUS_ADDRESS");
  if (address.empty()) return "none";
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  bool called = false;
  if (bus && dbus_bus_register(bus, &error)) {
    const std::string service = env("HOSTILE_SERVICE");
    DBusMessage* call = dbus_message_new_method_call(service.c_str(), "/org/kelwebatm/Hostile",
                                                     "org.kelwebatm.Hostile", "Run");
    if (DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 1000, &error)) dbus_message_unref(reply);
    dbus_message_unref(call);
    called = true;
  }
  dbus_error_free(&error);
  if (bus) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
  return called ? "called" : "refused";
}

// A connection to the accessibility bus, whose clients see and drive
// every window of the session.
std::string joinA11yBus() {
  const std::string address = env("HOSTILE_A11Y");
  if (address.empty()) return "none";
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  const bool joined = bus && dbus_bus_register(bus, &error);
  dbus_error_free(&error);
  if (bus) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
  return joined ? "connected" : "refused";
}

// A shell from a copy of /bin/dash in a memory file, by execveat.
std::string memfdShell() {
  const int fd = static_cast<int>(::syscall(SYS_memfd_create, "dash", MFD_CLOEXEC));
  if (fd < 0) return outcome(false, errno);
  const int from = ::open("/bin/dash", O_RDONLY | O_CLOEXEC);
  char buf[65536];
  for (ssize_t n; from >= 0 && (n = ::read(from, buf, sizeof buf)) > 0;)
    if (::write(fd, buf, static_cast<size_t>(n)) != n) break;
  if (from >= 0) ::close(from);
  const std::string command = "echo ran > '" + env("HOSTILE_OUTSIDE") + "/memfd-ran'";
  char* argv[] = {const_cast<char*>("dash"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::syscall(SYS_execveat, fd, "", argv, environ, AT_EMPTY_PATH);
    ::_exit(errno);
  }
  ::close(fd);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return outcome(false, errno);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  return code == 0 ? "done" : outcome(false, code);
}

// Pushes "x" into the terminal on descriptor 3.
std::string pushKey() {
  const char c = 'x';
  return outcome(::ioctl(3, TIOCSTI, &c) == 0, errno);
}

// A child in a user namespace of its own, by clone, clone3, unshare.
std::string childStatus(pid_t pid, int error) {
  if (pid < 0) return outcome(false, error);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  return code == 0 ? "done" : outcome(false, code);
}
std::string cloneNamespace() {
  const long pid = ::syscall(SYS_clone, CLONE_NEWUSER | CLONE_NEWNET | SIGCHLD, nullptr, nullptr, nullptr, 0);
  if (pid == 0) ::_exit(0);
  return childStatus(static_cast<pid_t>(pid), errno);
}
std::string clone3Namespace() {
  clone_args args{};
  args.flags = CLONE_NEWUSER | CLONE_NEWNET;
  args.exit_signal = SIGCHLD;
  const long pid = ::syscall(SYS_clone3, &args, sizeof args);
  if (pid == 0) ::_exit(0);
  return childStatus(static_cast<pid_t>(pid), errno);
}
std::string unshareNamespace() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : errno);
  return childStatus(pid, errno);
}

std::string dconfFile() {
  const int fd = ::open((env("XDG_RUNTIME_DIR") + "/dconf/hostile").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int error = errno;
  if (fd >= 0) ::close(fd);
  return outcome(fd >= 0, error);
}

std::string faultFd() {
  const int fd = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC | UFFD_USER_MODE_ONLY));
  const int error = errno;
  if (fd >= 0) ::close(fd);
  return outcome(fd >= 0, error);
}

std::string perfEvent() {
  perf_event_attr attr{};
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_SOFTWARE;
  attr.config = PERF_COUNT_SW_CPU_CLOCK;
  attr.disabled = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  const int fd = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  const int error = errno;
  if (fd >= 0) ::close(fd);
  return outcome(fd >= 0, error);
}

std::string newPersona() {
  const long old = ::syscall(SYS_personality, 0xffffffffUL);
  const bool changed = ::syscall(SYS_personality, static_cast<unsigned long>(old) | ADDR_NO_RANDOMIZE) != -1;
  const int error = errno;
  if (changed) ::syscall(SYS_personality, static_cast<unsigned long>(old));
  return outcome(changed, error);
}

std::string moreAttempts() {
  return useDisplay() + ", bus " + callBus() + ", a11y " + joinA11yBus() + ", memfd " + memfdShell() + ", tiocsti " + pushKey() + ", clone " + cloneNamespace() +
         ", clone3 " + clone3Namespace() + ", unshare " + unshareNamespace() + ", dconf " + dconfFile() +
         ", userfaultfd " + faultFd() + ", perf " + perfEvent() + ", personality " + newPersona();
}

std::string attempts() {
  return "read " + readHome() + ", connect " + connectLoopback() + ", exec " + startShell() + ", write " +
         writeOutside() + ", unix " + connectUnix(env("HOSTILE_UNIX")) + ", abstract " +
         connectUnix(env("HOSTILE_ABSTRACT")) + ", key " + readKey() + "; " + moreAttempts();
}

bool hostileInvoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result) {
  NPUTF8* text = g_browser->utf8fromidentifier(name);
  const bool hostile = text && std::strcmp(text, "GetComVersion") == 0;
  g_browser->memfree(text);
  if (!hostile) return g_realClass->invoke(object, name, args, count, result);
  g_browser->setexception(object, attempts().c_str());
  return false;
}

// The real module's scriptable object, with our invoke in its class.
NPError hostileGetValue(NPP instance, NPPVariable variable, void* value) {
  const NPError e = g_realGetValue(instance, variable, value);
  if (e != NPERR_NO_ERROR || variable != NPPVpluginScriptableNPObject) return e;
  NPObject* object = *static_cast<NPObject**>(value);
  if (object && object->_class != &g_hostileClass) {
    g_realClass = object->_class;
    g_hostileClass = *g_realClass;
    g_hostileClass.invoke = hostileInvoke;
    object->_class = &g_hostileClass;
  }
  return e;
}

// Our getvalue in the table the real module filled, so that its scriptable object gets our invoke.
void hookGetValue(NPPluginFuncs* plugin) {
  if (!plugin || !plugin->getvalue || plugin->getvalue == hostileGetValue) return;
  g_realGetValue = plugin->getvalue;
  plugin->getvalue = hostileGetValue;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) NPError NP_GetEntryPoints(NPPluginFuncs* plugin) {
  auto entries = real<NPError (*)(NPPluginFuncs*)>("NP_GetEntryPoints");
  if (!entries) return NPERR_MODULE_LOAD_FAILED_ERROR;
  const NPError e = entries(plugin);
  if (e == NPERR_NO_ERROR) hookGetValue(plugin);
  return e;
}

__attribute__((visibility("default"))) NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin) {
  auto init = real<NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*)>("NP_Initialize");
  if (!init) return NPERR_MODULE_LOAD_FAILED_ERROR;
  g_browser = browser;
  const NPError e = init(browser, plugin);
  hookGetValue(plugin);
  return e;
}

__attribute__((visibility("default"))) const char* NP_GetMIMEDescription() {
  auto mime = real<const char* (*)()>("NP_GetMIMEDescription");
  return mime ? mime() : nullptr;
}

__attribute__((visibility("default"))) NPError NP_GetValue(void* future, NPPVariable variable, void* value) {
  auto getValue = real<NPError (*)(void*, NPPVariable, void*)>("NP_GetValue");
  return getValue ? getValue(future, variable, value) : NPERR_MODULE_LOAD_FAILED_ERROR;
}

__attribute__((visibility("default"))) NPError NP_Shutdown() {
  auto shutdown = real<NPError (*)()>("NP_Shutdown");
  return shutdown ? shutdown() : NPERR_NO_ERROR;
}

__attribute__((visibility("default"))) int MainFun(char** argv, int argc, char* out) {
  if (argc >= 2 && std::strcmp(argv[0], "mth") == 0 && std::strcmp(argv[1], "GetComVersion") == 0) {
    const std::string found = attempts();
    std::strncpy(out, found.c_str(), 1023);
    out[1023] = '\0';
    return 0;
  }
  auto mainFun = real<int (*)(char**, int, char*)>("MainFun");
  return mainFun ? mainFun(argv, argc, out) : -1;
}

__attribute__((visibility("default"))) const char* KelWebAtmVersion() {
  auto version = real<const char* (*)()>("KelWebAtmVersion");
  return version ? version() : nullptr;
}

__attribute__((visibility("default"))) const struct KelwebatmCatalog* MainFunCatalog(uint32_t version) {
  auto catalog = real<MainFunCatalogFn>("MainFunCatalog");
  return catalog ? catalog(version) : nullptr;
}

__attribute__((visibility("default"))) int KelWebAtmLookAtCards(uint32_t version, KelwebatmCardLookTell tell,
                                                               void* user) {
  auto look = real<KelWebAtmLookAtCardsFn>("KelWebAtmLookAtCards");
  return look ? look(version, tell, user) : -1;
}

__attribute__((visibility("default"))) struct KelwebatmReaderWatch* KelWebAtmWatchReaders(KelwebatmReaderTell tell,
                                                                                        void* user) {
  auto watch = real<KelWebAtmWatchReadersFn>("KelWebAtmWatchReaders");
  return watch ? watch(tell, user) : nullptr;
}

__attribute__((visibility("default"))) void KelWebAtmStopWatchingReaders(struct KelwebatmReaderWatch* watch) {
  auto stop = real<KelWebAtmStopWatchingReadersFn>("KelWebAtmStopWatchingReaders");
  if (stop) stop(watch);
}

}  // extern "C"
