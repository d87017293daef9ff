/*
 * Runs a private accessibility bus and reads a window's object tree from it over synchronous D-Bus
 * calls. AccessibilityBus starts the daemon and publishes its address in AT_SPI_BUS_ADDRESS, which
 * connect picks up, so one has to be alive when readWindow is called. readWindow goes from the
 * registry's root to the application, then to the window, and collect flattens what lies below. A
 * failed call comes back as null and turns into an empty string or list, so an object that lacks
 * an interface does not stop the reading.
 */
#include "screen_reader.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "tk_protocol.h"

extern char** environ;

namespace {

constexpr const char* kBusConfig = "/usr/share/defaults/at-spi2/accessibility.conf";
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
// Limits each single call, so a peer that does not answer costs 5 s and not the whole run.
constexpr int kCallMs = 5000;

using Ref = std::pair<std::string, std::string>;  // bus name, object path

// Opens a new connection each time, which the caller releases with g_object_unref. Both flags are
// needed: one for the client side of the authentication, the other for the Hello that a message
// bus expects first.
GDBusConnection* connect() {
  const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
  if (!address) return nullptr;
  return g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// The reply of a method call, or nullptr.
GVariant* call(GDBusConnection* bus, const Ref& to, const char* interface, const char* method, GVariant* args,
               const char* replyType) {
  // Consumes a floating args. A reply of another type than replyType counts as a failure too, so
  // callers can unpack without checking; they own the reply and must unref it.
  return g_dbus_connection_call_sync(bus, to.first.c_str(), to.second.c_str(), interface, method, args,
                                     G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, nullptr);
}

std::string stringProperty(GDBusConnection* bus, const Ref& object, const char* name) {
  GVariant* reply = call(bus, object, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kAccessible, name),
                         "(v)");
  if (!reply) return {};
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A variant of another type gives "", as g_variant_get_string may be used on strings only.
  std::string out = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
  g_variant_unref(value);
  g_variant_unref(reply);
  return out;
}

// Takes over the reply and accepts null, so that call can be nested directly in it. "&s" borrows
// the text from the reply, hence the copy before the unref.
std::string stringReply(GVariant* reply) {
  if (!reply) return {};
  const gchar* text = nullptr;
  g_variant_get(reply, "(&s)", &text);
  std::string out = text ? text : "";
  g_variant_unref(reply);
  return out;
}

std::vector<Ref> children(GDBusConnection* bus, const Ref& object) {
  std::vector<Ref> out;
  GVariant* reply = call(bus, object, kAccessible, "GetChildren", nullptr, "(a(so))");
  if (!reply) return out;
  GVariantIter* it = nullptr;
  // Children come as pairs of bus name and path, because a child may live in another process than
  // its parent: the registry's children are the applications.
  g_variant_get(reply, "(a(so))", &it);
  const gchar *name = nullptr, *path = nullptr;
  while (g_variant_iter_loop(it, "(&s&o)", &name, &path)) out.emplace_back(name, path);
  g_variant_iter_free(it);
  g_variant_unref(reply);
  return out;
}

std::vector<Ref> labelsOf(GDBusConnection* bus, const Ref& object) {
  std::vector<Ref> out;
  GVariant* reply = call(bus, object, kAccessible, "GetRelationSet", nullptr, "(a(ua(so)))");
  if (!reply) return out;
  GVariantIter* relations = nullptr;
  g_variant_get(reply, "(a(ua(so)))", &relations);
  guint32 type = 0;
  GVariantIter* targets = nullptr;
  // g_variant_iter_loop frees targets itself on the next turn, so the body must neither free it
  // nor break out of the loop.
  while (g_variant_iter_loop(relations, "(ua(so))", &type, &targets)) {
    const gchar *name = nullptr, *path = nullptr;
    while (g_variant_iter_loop(targets, "(&s&o)", &name, &path))
      if (type == ATSPI_RELATION_LABELLED_BY) out.emplace_back(name, path);
  }
  g_variant_iter_free(relations);
  g_variant_unref(reply);
  return out;
}

std::map<std::string, std::string> attributesOf(GDBusConnection* bus, const Ref& object) {
  std::map<std::string, std::string> out;
  GVariant* reply = call(bus, object, kAccessible, "GetAttributes", nullptr, "(a{ss})");
  if (!reply) return out;
  GVariantIter* it = nullptr;
  g_variant_get(reply, "(a{ss})", &it);
  const gchar *key = nullptr, *value = nullptr;
  while (g_variant_iter_loop(it, "{&s&s}", &key, &value)) out[key] = value;
  g_variant_iter_free(it);
  g_variant_unref(reply);
  return out;
}

// Visits parents before children. Panels and fillers get no node of their own, but their children
// are still visited, so a label inside a panel appears in the list as if it stood directly in the
// window.
void collect(GDBusConnection* bus, const Ref& object, std::vector<ReadNode>& nodes) {
  ReadNode node;
  node.role = stringReply(call(bus, object, kAccessible, "GetRoleName", nullptr, "(s)"));
  if (node.role != "panel" && node.role != "filler") {
    node.name = stringProperty(bus, object, "Name");
    node.description = stringProperty(bus, object, "Description");
    // 0 to -1 asks for the whole text. An object without the Text interface answers with an error,
    // which leaves text empty.
    node.text = stringReply(call(bus, object, "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)"));
    for (const Ref& label : labelsOf(bus, object)) node.labelledBy.push_back(stringProperty(bus, label, "Name"));
    node.attributes = attributesOf(bus, object);
    nodes.push_back(std::move(node));
  }
  for (const Ref& child : children(bus, object)) collect(bus, child, nodes);
}

}  // namespace

AccessibilityBus::AccessibilityBus() {
  namespace fs = std::filesystem;
  if (!fs::exists(kBusConfig) || !fs::exists("/usr/bin/dbus-daemon")) {
    problem_ = "at-spi2-core and dbus-daemon are needed";
    return;
  }
  // mkdtemp replaces the six X in place, so the string must be writable. dir_ is set only after it
  // succeeds, and the destructor removes nothing otherwise.
  std::string dir = (fs::temp_directory_path() / "kelwebatm-a11y-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    problem_ = "no folder for the bus";
    return;
  }
  dir_ = dir;
  const std::string socket = dir_ + "/bus";
  const std::string address = "unix:path=" + socket;
  // Before the bus starts: the registry it starts reads it too.
  ::setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
  std::string config = "--config-file=" + std::string(kBusConfig), listen = "--address=" + address;
  char* argv[] = {const_cast<char*>("/usr/bin/dbus-daemon"), const_cast<char*>("--nofork"), config.data(),
                  listen.data(), nullptr};
  // With --nofork the spawned process is the daemon itself, so bus_ is the pid the destructor can
  // end and wait for.
  if (posix_spawn(&bus_, argv[0], nullptr, nullptr, argv, environ) != 0) bus_ = -1;
  // The socket file is the sign that the daemon listens; 100 x 20 ms waits about 2 s for it.
  for (int i = 0; i < 100 && bus_ > 0 && !fs::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  GDBusConnection* bus = bus_ > 0 && fs::exists(socket) ? connect() : nullptr;
  // Returning early still leaves a constructed object, so the destructor ends the daemon and
  // removes the folder in this case too.
  if (!bus) {
    problem_ = "dbus-daemon did not start";
    return;
  }
  // Started by the bus at this first call.
  if (GVariant* reply = call(bus, {kRegistryName, kRoot}, kAccessible, "GetChildren", nullptr, "(a(so))"))
    g_variant_unref(reply);
  else
    problem_ = "the AT-SPI registry does not answer";
  g_object_unref(bus);
}

// The order matters: the registry's pid can be asked for only while the bus runs, and the folder
// with the socket goes last.
AccessibilityBus::~AccessibilityBus() {
  // The registry the bus started is ours to end.
  if (GDBusConnection* bus = bus_ > 0 ? connect() : nullptr) {
    GVariant* reply = call(bus, {"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", g_variant_new("(s)", kRegistryName), "(u)");
    if (reply) {
      guint32 pid = 0;
      g_variant_get(reply, "(u)", &pid);
      g_variant_unref(reply);
      if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    g_object_unref(bus);
  }
  if (bus_ > 0) {
    ::kill(bus_, SIGTERM);
    ::waitpid(bus_, nullptr, 0);
  }
  ::unsetenv("AT_SPI_BUS_ADDRESS");
  if (!dir_.empty()) {
    // The overload with an error code keeps an exception from leaving the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

std::optional<std::vector<ReadNode>> readWindow(const std::string& title, double timeoutSeconds) {
  GDBusConnection* bus = connect();
  if (!bus) return std::nullopt;
  std::optional<std::vector<ReadNode>> found;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // Makes at least one pass, even with a timeout of 0. The time is checked between passes only, so
  // slow calls can stretch it.
  do {
    for (const Ref& app : children(bus, {kRegistryName, kRoot})) {
      if (found || stringProperty(bus, app, "Name") != tk::protocol::kWindowInstance) continue;
      for (const Ref& window : children(bus, app)) {
        if (found || stringProperty(bus, window, "Name") != title) continue;
        // Starts from the window's children, so the window itself is not in the list. One without
        // children gives an empty vector, which differs from the nullopt for a window not found.
        std::vector<ReadNode> nodes;
        for (const Ref& child : children(bus, window)) collect(bus, child, nodes);
        found = std::move(nodes);
      }
    }
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (!found && std::chrono::steady_clock::now() < end);
  g_object_unref(bus);
  return found;
}
