/*
 * Examines everything a page needs to use the card and prints a line for each finding.
 * webatm::doctor runs the checks in a fixed order, from settings through card service and module
 * files to display and browsers, and passes them one Report that gathers the verdict. Findings
 * reported as problems turn the verdict; lines written straight to the stream only inform. The
 * card check loads the module to look at the readers and unloads it again before it prints.
 */
#include "doctor.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "card_look_entry.h"
#include "doctor_browsers.h"
#include "doctor_rule.h"
#include "doctor_sandbox.h"
#include "program_dir.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

// Collects the verdict while printing. allWell starts true and a problem can only turn it false,
// so a later ok does not hide an earlier failure.
struct Report {
  std::ostream& out;
  bool allWell = true;

  void ok(const std::string& what) { out << "ok      " << what << "\n"; }
  void problem(const std::string& what, const std::string& hint = {}) {
    allWell = false;
    out << "PROBLEM " << what << "\n";
    if (!hint.empty()) out << "        " << hint << "\n";
  }
};

// access also grants X_OK on a directory that may be entered, hence the second test for a regular
// file.
bool executable(const fs::path& p) { return ::access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p); }

// The example settings that are there to copy: the installed one (beside
// /usr/bin it is in /etc, under another prefix in PREFIX/etc), else, for a
// program run from its build tree, the source tree's own. "" when none is.
std::string settingsExample() {
  const fs::path dir = webatm::programDir();
  std::vector<fs::path> candidates;
  if (dir == "/usr/bin") candidates.emplace_back("/etc/kel-webatm/plugin.conf.example");
  // The parent of the program's directory is the prefix: a program in /usr/local/bin looks in
  // /usr/local/etc/kel-webatm.
  candidates.push_back(dir.parent_path() / "etc/kel-webatm/plugin.conf.example");
  if (dir == KELWEBATM_WEBATM_BUILD_DIR) candidates.emplace_back(KELWEBATM_SOURCE_SETTINGS_EXAMPLE);
  for (const auto& p : candidates)
    if (fs::is_regular_file(p)) return fs::weakly_canonical(p).string();
  return "";
}

void checkSettings(Report& r) {
  const conf::Settings s = conf::readFile(conf::filePath());
  if (s.problems.empty()) {
    r.ok("settings: " + s.path + " (key pool and session-key head set)");
    return;
  }
  const std::string where = s.path.empty() ? "settings" : "settings " + s.path;
  // Each fault gets its own line, so the operator can mend them all in one go; the advice after
  // the loop is printed once.
  for (const auto& p : s.problems) r.problem(where + ": " + p);
  const std::string example = settingsExample();
  if (!example.empty()) r.out << "        the form of each setting: " << example << "\n";
  r.out << "        the key pool and the session key's head come from the bank\n";
}

// Which pages may use the card: the exact origins when they are set, else
// the domain; and whether the page asked about may.
void checkOriginRule(Report& r, const std::string& page) {
  const conf::Settings s = conf::readFile(conf::filePath());
  // The rule is printed even when no page was asked about, and as information only: it does not
  // change the verdict.
  if (const std::string rule = webatm::ruleText(s); !rule.empty()) r.out << "rule    " << rule << "\n";
  if (page.empty()) return;
  const DoctorPageVerdict v = webatm::pageVerdict(s, page);
  if (v.allowed)
    r.ok(v.line);
  else
    r.problem(v.line, v.hint);
}

// Not a problem when unset, but the operator should know who decides.
void checkPinPadReaders(Report& r) {
  const conf::Settings s = conf::readFile(conf::filePath());
  // Unset and empty differ: unset leaves the choice to the page, while an empty text is a setting
  // of its own and is shown as "none".
  if (!s.pinpad_readers)
    r.out << "note    pinpad_readers is not set: the page decides which reader has a PIN pad (reader types 2 and 3)\n";
  else
    r.ok("PIN-pad readers: " + (s.pinpad_readers->empty() ? std::string("none") : *s.pinpad_readers));
}

// pcscd's client library reads the same variable, so the check looks at the socket that programs
// in this environment would use. An empty value counts as unset.
std::string pcscSocket() {
  if (const char* env = std::getenv("PCSCLITE_CSOCK_NAME"); env && *env) return env;
  return "/run/pcscd/pcscd.comm";
}

bool socketAnswers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The structure was zeroed and one byte is held back, so the path stays null-terminated even
  // when it is cut to fit.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  // Only a connection proves that something listens: a socket file can remain after its program
  // has ended.
  const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return answered;
}

// How to start pcscd on this machine: through systemd where it runs the
// machine (it makes /run/systemd/system at boot), else the init script, else
// by hand.
std::string howToStartPcscd(bool restart) {
  if (fs::is_directory("/run/systemd/system"))
    return restart ? "restart it: systemctl restart pcscd"
                   : "start it: systemctl start pcscd.socket";
  if (executable("/etc/init.d/pcscd"))
    return std::string("no systemd here: ") + (restart ? "/etc/init.d/pcscd restart" : "/etc/init.d/pcscd start") +
           " (as root), or run pcscd --foreground in a terminal of its own";
  return "no systemd here: run pcscd --foreground (as root) in a terminal of its own";
}

// Why pcscd cannot be reached, in the operator's words; error: the service's.
void explainNoPcscd(Report& r, const std::string& error) {
  // The tests go from the most basic cause to the least: no program, no socket file, a socket
  // nobody answers. What is left is a service that runs but turned the module away, and only then
  // is its own error text of use.
  const std::string socket = pcscSocket();
  const bool installed = fs::exists("/usr/sbin/pcscd") || fs::exists("/sbin/pcscd");
  if (!installed) {
    r.problem("card service: pcscd is not installed", "apt-get install pcscd");
  } else if (!fs::exists(socket)) {
    r.problem("card service: pcscd is not running (no socket " + socket + ")", howToStartPcscd(false));
  } else if (!socketAnswers(socket)) {
    // A socket file without a listener calls for a restart, whereas a missing one calls for a
    // start.
    r.problem("card service: pcscd is not running (" + socket + " does not answer)", howToStartPcscd(true));
  } else {
    r.problem("card service: pcscd refused the connection (" + error + ")");
  }
}

// What the module saw of the service and each reader, in the order it told.
struct CardsSeen {
  // Set once the module has reported on the service. It tells "the service does not answer" apart
  // from "the module said nothing".
  bool told = false;
  bool answers = false;
  std::string error;
  struct Reader {
    std::string name, atr, answer, error;
    uint32_t card;
  };
  std::vector<Reader> readers;
};

// Callback for the module, called with the service or with one reader at a time. It copies the
// texts into strings of its own, so they stay valid after the module is unloaded.
void note(void* user, const KelwebatmCardLook* look) {
  auto* seen = static_cast<CardsSeen*>(user);
  if (look->isService) {
    seen->told = true;
    seen->answers = look->answers != 0;
    seen->error = look->error;
    return;
  }
  seen->readers.push_back({look->reader, look->atr, look->answer, look->error, look->card});
}

// The card application answers its SELECT with 90 00: the module looks, as
// it would for a page, without taking the card from another program.
void checkCardService(Report& r, const std::string& modulePath) {
  void* module = modulePath.empty() ? nullptr : dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto look = module ? reinterpret_cast<KelWebAtmLookAtCardsFn>(dlsym(module, "KelWebAtmLookAtCards")) : nullptr;
  CardsSeen seen;
  // The order matters: look is tested before it is called, and told is read only after the call
  // has filled seen. A missing module, a missing function, a failed look and a silent one all end
  // in the same message.
  if (!look || look(KELWEBATM_CARD_LOOK_VERSION, note, &seen) != 0 || !seen.told) {
    r.problem("card service: not checked (no module that can look at the cards)");
    if (module) dlclose(module);
    return;
  }
  // Nothing below needs the module any more, since seen holds copies.
  if (module) dlclose(module);
  if (!seen.answers) {
    explainNoPcscd(r, seen.error);
    r.out << "        (readers and card not checked)\n";
    return;
  }
  r.ok("card service: pcscd answers on " + pcscSocket());
  if (seen.readers.empty()) {
    r.problem("readers: none listed", "plug the reader in; if it is plugged in, its driver may be missing");
    return;
  }
  std::string names;
  // Readers A and B come out as "A", "B", each name in quotes because it may contain blanks.
  for (const auto& reader : seen.readers) names += (names.empty() ? "\"" : ", \"") + reader.name + "\"";
  r.ok("readers: " + names);
  bool anyApplication = false, held = false;
  for (const auto& reader : seen.readers) {
    switch (reader.card) {
      case KELWEBATM_CARD_NONE: r.out << "        reader \"" << reader.name << "\": no card\n"; break;
      case KELWEBATM_CARD_HELD:
        // Not yet a problem: another reader may still hold a bank card that answers, so the
        // verdict waits until all have been seen.
        held = true;
        r.out << "        reader \"" << reader.name << "\": a card, held by another program\n";
        break;
      case KELWEBATM_CARD_BANK:
        anyApplication = true;
        r.ok("card in \"" + reader.name + "\" (ATR " + reader.atr + ") answers the bank card application");
        break;
      case KELWEBATM_CARD_OTHER:
        r.out << "        reader \"" << reader.name << "\": a card (ATR " << reader.atr
              << ") without the bank card application (SELECT answered " << reader.answer << ")\n";
        break;
      default:
        r.out << "        reader \"" << reader.name << "\": cannot reach the card (" << reader.error << ")\n";
        break;
    }
  }
  // One answering bank card is enough, whatever the other readers hold. Without one, a held card
  // is the likelier cause: with reader A held and reader B empty, the advice is to close the other
  // program, not to insert a card.
  if (!anyApplication && held)
    r.problem("card: the card is in use by another program", "close the other bank page or program that uses the card");
  else if (!anyApplication)
    r.problem("card: no reader holds a bank card that answers", "put the card in a reader");
}

void checkBesideModule(Report& r, const std::string& modulePath, const std::string& moduleProblem) {
  if (modulePath.empty()) {
    r.problem("module: libkelwebatm.so not found", "install the package, or give --module PATH");
    return;
  }
  // A module problem does not end the check, because the dialog program and images are looked for
  // by directory and can be reported all the same.
  if (moduleProblem.empty())
    r.ok("module: " + modulePath);
  else
    r.problem("module: " + modulePath + ": " + moduleProblem, "use webatm and the module of one package or one build");
  const fs::path dir = fs::path(modulePath).parent_path();
  // The environment variable wins even if it names nothing usable, so that a wrong setting shows
  // up. Otherwise the first executable candidate is taken, and when there is none the path beside
  // the module is returned for the message to name.
  const fs::path renderer = [&] {
    if (const char* env = std::getenv("KELWEBATM_RENDERER"); env && *env) return fs::path(env);
    for (const fs::path& p : {dir / "kel-webatm-dialogs", dir / ".." / "toolkit" / "renderer" / "kel-webatm-dialogs"})
      if (executable(p)) return p;
    return dir / "kel-webatm-dialogs";
  }();
  if (executable(renderer))
    r.ok("dialog program: " + fs::weakly_canonical(renderer).string());
  else
    r.problem("dialog program: " + renderer.string() + " is missing", "the confirmation windows cannot open");
  const fs::path resources = [&] {
    if (const char* env = std::getenv("KELWEBATM_RESOURCES"); env && *env) return fs::path(env);
    return dir / "resources";
  }();
  std::vector<std::string> images;
  // Eleven files in all: 0_c.jpg to 9_c.jpg and the clear button's.
  for (int d = 0; d <= 9; ++d) images.push_back(std::to_string(d) + "_c.jpg");
  images.push_back("Btn_Clean_c.jpg");
  std::string missing;
  // Missing names are gathered into one text, so a whole missing directory gives one problem and
  // not eleven.
  for (const auto& image : images)
    if (!fs::exists(resources / image)) missing += " " + image;
  if (missing.empty())
    r.ok("keypad images: " + resources.string());
  else
    r.problem("keypad images missing in " + resources.string() + ":" + missing);
}

void checkDisplay(Report& r) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) {
    r.problem("display: none (DISPLAY is not set)", "the confirmation windows need the desktop's display");
    return;
  }
  // With Wayland alone the name is reported as it stands; no connection is tried.
  if (!display || !*display) {
    r.ok(std::string("display: Wayland ") + wayland);
    return;
  }
  // A local display ":N" has its socket in /tmp/.X11-unix; others are taken on trust.
  std::string d = display;
  if (d.rfind(':', 0) == 0) {
    // Drops the colon and any screen number: ":0.1" gives "0" and so the socket X0, and ":10"
    // gives "10".
    const std::string number = d.substr(1, d.find('.') == std::string::npos ? std::string::npos : d.find('.') - 1);
    const std::string socket = "/tmp/.X11-unix/X" + number;
    if (!socketAnswers(socket)) {
      r.problem("display: " + d + " does not answer (" + socket + ")", "is the desktop session running?");
      return;
    }
  }
  r.ok("display: " + d);
}

// Not a problem on a developer's machine, but a customer's must not run it.
void noteDevelopmentBuild(Report& r) {
  // Decided when the program is compiled. It writes to the stream directly, so a development build
  // can still end with "all is well".
  if constexpr (KELWEBATM_DEVELOPMENT_BUILD != 0)
    r.out << "note    development build: its extension's signing key or Firefox add-on ID is the source tree's, "
             "which anyone can use; customers need the bank's release package\n";
}

}  // namespace

// Returns 0 when no check found a problem and 1 otherwise, fit for use as an exit status.
int webatm::doctor(const std::string& modulePath, const std::string& moduleProblem, const std::string& page,
                  std::ostream& out) {
  Report r{out};
  noteDevelopmentBuild(r);
  checkSettings(r);
  checkOriginRule(r, page);
  checkPinPadReaders(r);
  checkCardService(r, modulePath);
  checkBesideModule(r, modulePath, moduleProblem);
  checkDisplay(r);
  // The browser checks write to the stream themselves and return only their result, which has to
  // be carried into the verdict by hand.
  if (!webatm::doctorBrowsers(out, webatm::programDir() != KELWEBATM_WEBATM_BUILD_DIR, "/", std::getenv("HOME")))
    r.allWell = false;
  // Shown for information: the sandbox text has no part in the verdict.
  out << webatm::doctorSandbox() << "\n";
  out << (r.allWell ? "all is well: a page can use the card\n" : "not ready: mend the problems above, in order\n");
  return r.allWell ? 0 : 1;
}
