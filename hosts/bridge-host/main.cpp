// kelwebatm-bridge-host: the browsers' native-messaging host that runs the
// card plug-in for one page. The extension starts one per page connection;
// the host loads libkelwebatm.so, plays its browser (the page's address is
// the origin the browser gave for the sender) and answers the page's calls,
// reads and writes until the browser closes the pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "card_events.h"
#include "check_url.h"
#include "heartbeat.h"
#include "log.h"
#include "message_frames.h"
#include "page_instance.h"
#include "program_rules.h"
#include "requests.h"
#include "card_service_socket.h"
#include "sandbox.h"
#include "tk_launcher.h"
#include "settings.h"

namespace {

const char kUsage[] =
    "usage: kelwebatm-bridge-host [--module PATH]\n"
    "\n"
    "The browsers' native-messaging host of the KEL WebATM extension: it runs the\n"
    "card module (libkelwebatm.so) for one page and talks to the browser over\n"
    "standard input and output (a 32-bit length, then JSON). Browsers start it\n"
    "themselves; it is not a program to run by hand.\n"
    "\n"
    "The module is taken from --module PATH, else from $KELWEBATM_MODULE, else\n"
    "libkelwebatm.so beside this program, else from the build tree. The host does\n"
    "not start without the module's settings file ($KELWEBATM_CONFIG, else\n"
    "${XDG_CONFIG_HOME:-$HOME/.config}/kel-webatm/plugin.conf, else\n"
    "/etc/kel-webatm/plugin.conf).\n";

std::string programDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<std::size_t>(n));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// The settings file as the module will read it. Why it cannot be used goes
// to standard error only: a page learns nothing of the file or its path. A
// file that lets no page in (no usable allow_origin or allow_domain) is no set-up either.
bool readSettings(conf::Settings* settings) {
  *settings = conf::readFile(conf::filePath());
  const char* why = nullptr;
  if (settings->path.empty())
    why = settings->problems.empty() ? "no settings file" : settings->problems.front().c_str();
  else if (!settings->problems.empty() && settings->problems.front().rfind(settings->path, 0) == 0)
    why = settings->problems.front().c_str();
  else if (settings->allow_origin ? settings->allow_origin->empty()
                                  : !settings->allow_domain || settings->allow_domain->empty())
    why = settings->allow_origin ? "the settings allow no page: allow_origin names no valid origin"
                                 : "the settings allow no page: allow_domain is missing or not valid";
  if (why) logs::error(why);
  return why == nullptr;
}

std::vector<std::string> moduleCandidates(const std::string& chosen) {
  if (!chosen.empty()) return {chosen};
  if (const char* env = std::getenv("KELWEBATM_MODULE"); env && *env) return {env};
  const std::string dir = programDir();
  return {dir + "/libkelwebatm.so", dir + "/../../plugin/libkelwebatm.so"};
}

// The pipes to the browser get descriptors of their own that no child
// inherits; 0 becomes /dev/null and 1 the error stream, where the module's
// own printing and the dialogs' renderer go.
bool takeBrowserPipes(int* in, int* out) {
  *in = fcntl(0, F_DUPFD_CLOEXEC, 3);
  *out = fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (*in < 0 || *out < 0) return false;
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0 || dup2(null, 0) < 0 || dup2(2, 1) < 0) return false;
  close(null);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  logs::setProgram("kelwebatm-bridge-host");
  std::string modulePath;
  // Browsers add arguments of their own (the caller's origin, a manifest
  // path, an extension id): only our options are read.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--module" && i + 1 < argc) modulePath = argv[++i];
  }
  signal(SIGPIPE, SIG_IGN);

  int in = -1, out = -1;
  if (!takeBrowserPipes(&in, &out)) {
    logs::error(std::string("standard input and output: ") + std::strerror(errno));
    return 2;
  }
  bridge::FrameChannel channel(in, out);
  // The host's last word must reach the page before the host goes: the
  // browser reads it and then closes the pipe.
  constexpr int kLastWordMs = 5000;
  // The page gets the name and a message of its own; the details go to
  // standard error (and `webatm doctor`), where the operator looks.
  auto refuse = [&](const std::string& name, const std::string& pageMessage, const std::string& detail) {
    logs::error(detail);
    if (channel.write(bridge::Conversation::hostError(name, pageMessage))) channel.awaitClose(kLastWordMs);
    return 1;
  };

  conf::Settings settings;
  if (!readSettings(&settings))
    return refuse("no-settings", bridge::kNoSettingsPage, "not started: no usable settings");

  // The module is loaded for an allowed page only: a refused one costs no
  // more than the settings.
  bridge::PluginModule module;
  auto loadModule = [&module, &modulePath](std::string* error) -> const bridge::PluginModule* {
    std::string tried;
    for (const auto& path : moduleCandidates(modulePath)) {
      std::string failure;
      if (access(path.c_str(), R_OK) != 0) {
        tried += (tried.empty() ? "" : "; ") + path + ": not found";
        continue;
      }
      if (module.load(path, &failure)) return &module;
      tried += (tried.empty() ? "" : "; ") + failure;
    }
    *error = "cannot load libkelwebatm.so: " + tried;
    return nullptr;
  };

  // The host's own reading of the allowed origins refuses a foreign page (or
  // a page framed by one) before the module is asked; the module still
  // checks every call.
  auto allowed = [&settings](const std::string& origin) { return CheckURL(origin.c_str(), settings); };
  auto siteAllowed = [&settings](const std::string& origin, const std::string& site) {
    return CheckSite(origin.c_str(), site.c_str(), settings);
  };

  // The settings are read: from here on, the module's loading (for an
  // allowed page) and whatever a page makes it do are confined to what a card
  // session needs, the heartbeat's thread included.
  // The renderer's launcher first, while this process may still fork one.
  tk::launcher::start(tk::launcher::rendererFor(moduleCandidates(modulePath)));
  sandbox::report(
      sandbox::enter(sandbox::hostRules(moduleCandidates(modulePath), conf::filePath(), pcsc::cardServiceSocket())));

  int status = 0;
  {
    bridge::Conversation conversation(loadModule, allowed, siteAllowed);
    // Started once the first answer (the page's open) is out: no page waits
    // for its thread, and an open is answered in far less than a period.
    std::optional<bridge::Heartbeat> heartbeat;
    std::optional<bridge::CardEvents> cardEvents;
    for (;;) {
      bridge::Frame frame = channel.read(bridge::kMaxRequestBytes);
      if (frame.status == bridge::Frame::End) break;
      if (frame.status == bridge::Frame::Broken) {
        std::fputs("kelwebatm-bridge-host: the browser's pipe broke inside a message\n", stderr);
        status = 1;
        break;
      }
      if (heartbeat) heartbeat->begin();
      const std::string reply = frame.status == bridge::Frame::TooLarge
                                    ? bridge::Conversation::tooLarge(frame.declared)
                                    : conversation.handle(frame.body);
      if (heartbeat) heartbeat->end();
      // The request may have carried a PIN.
      volatile char* p = frame.body.data();
      for (std::size_t i = 0; i < frame.body.size(); ++i) p[i] = 0;
      if (!channel.write(reply)) break;  // the browser has gone
      if (!heartbeat) heartbeat.emplace(channel);
      // The page is told of its readers once it is open (after its "ready").
      if (!cardEvents && conversation.servingModule()) cardEvents.emplace(*conversation.servingModule(), channel);
      if (conversation.refused()) {
        std::fputs("kelwebatm-bridge-host: the page's origin or its top-level page's is not the allowed domain; ended\n",
                   stderr);
        channel.awaitClose(kLastWordMs);
        break;
      }
      if (conversation.failed()) {
        logs::error(conversation.moduleError());
        channel.awaitClose(kLastWordMs);
        status = 1;
        break;
      }
    }
  }
  return status;
}
