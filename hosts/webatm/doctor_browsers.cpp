/*
 * Works through a fixed table of browsers and, for each one whose program is present, reads what
 * that browser itself would read: the card host manifest, the extension's registration and the
 * user's profiles. Findings go through one Lines object, which prints them, places the machine's
 * absolute paths below the given root and remembers whether a problem counted. The user's home is
 * used as given, not below root. Snap and flatpak browsers have their own table and come last,
 * since how serious they are depends on whether an ordinary browser was found.
 */
#include "doctor_browsers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// With ".json" added this is the manifest's file name, so it must match the name the manifest is
// installed under.
constexpr const char* kHostName = "kel.webatm.bridge";
constexpr const char* kChromiumId = KELWEBATM_CHROMIUM_EXTENSION_ID;
constexpr const char* kFirefoxId = KELWEBATM_FIREFOX_EXTENSION_ID;
// Compared as a whole string with the registration's external_version: 1.2 and 1.2.0 would count
// as different.
constexpr const char* kVersion = KELWEBATM_VERSION;

// Decides which manifest key, which extension file and which profile files are read.
enum class Kind { Chromium, Firefox };

// Each browser: its programs, where it reads the system's host manifests,
// where it takes extensions from outside its store, the user's profiles
// below $HOME (the folders that hold them), and where the customer switches
// the extension on.
struct Browser {
  const char* name;
  Kind kind;
  // One executable among these is enough for the browser to count as installed.
  std::initializer_list<const char*> programs;
  const char* hostFolder;
  const char* extensionFolder;
  // Must stay relative: joining an absolute path to home would drop home.
  std::initializer_list<const char*> profiles;
  const char* switchOn;
};

// The table's order is the order of the report.
const Browser kBrowsers[] = {
    {"Chromium", Kind::Chromium, {"/usr/lib/chromium/chromium", "/usr/bin/chromium"},
     "/etc/chromium/native-messaging-hosts", "/usr/lib/chromium/extensions", {".config/chromium"},
     "chrome://extensions"},
    {"Google Chrome", Kind::Chromium, {"/opt/google/chrome/chrome", "/usr/bin/google-chrome"},
     "/etc/opt/chrome/native-messaging-hosts", "/usr/share/google-chrome/extensions", {".config/google-chrome"},
     "chrome://extensions"},
    {"Microsoft Edge", Kind::Chromium, {"/opt/microsoft/msedge/msedge", "/usr/bin/microsoft-edge"},
     "/etc/opt/edge/native-messaging-hosts", "/usr/share/microsoft-edge/extensions", {".config/microsoft-edge"},
     "edge://extensions"},
    {"Firefox", Kind::Firefox,
     {"/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox/firefox", "/usr/bin/firefox-esr", "/usr/bin/firefox"},
     "/usr/lib/mozilla/native-messaging-hosts", "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}",
     // Older profiles live in the first, new ones of this Firefox in the second.
     {".mozilla/firefox", ".config/mozilla/firefox"}, "about:addons"},
};

// Browsers in a snap or a flatpak: the package's files do not reach inside,
// and a card host must be started outside their confinement. Where each is
// found (below root; "~/" below the user's home), and what it needs.
struct ConfinedBrowser {
  const char* name;
  // One existing place is enough; those starting with "~/" are skipped when no home is given.
  std::initializer_list<const char*> places;
  const char* needs;
};

const ConfinedBrowser kConfined[] = {
    {"Firefox (snap)", {"/snap/bin/firefox", "/snap/firefox/current"},
     "it takes only a Mozilla-signed extension, through its policies folder (/etc/firefox/policies), and starts the "
     "card host through the desktop portal, outside the snap, once the customer allows it: not set up by this "
     "package; use Debian's firefox-esr"},
    {"Chromium (snap)", {"/snap/bin/chromium", "/snap/chromium/current"},
     "it cannot start a card host outside the snap: use Debian's chromium"},
    {"Firefox (flatpak)", {"/var/lib/flatpak/app/org.mozilla.firefox", "~/.local/share/flatpak/app/org.mozilla.firefox"},
     "it sees neither the package's extension nor its card host: use Debian's firefox-esr"},
    {"Chromium (flatpak)", {"/var/lib/flatpak/app/org.chromium.Chromium", "~/.local/share/flatpak/app/org.chromium.Chromium"},
     "it sees neither the package's extension nor its card host: use Debian's chromium"},
    {"Google Chrome (flatpak)", {"/var/lib/flatpak/app/com.google.Chrome", "~/.local/share/flatpak/app/com.google.Chrome"},
     "it sees neither the package's extension nor its card host: use Google's own package of Chrome"},
};

// Only where this folder exists is the preference file inside it asked for, so other Firefox
// installs get no finding about it.
constexpr const char* kFirefoxEsrPrefs = "/etc/firefox-esr";
constexpr const char* kReinstall = "the kel-webatm package puts it there: install it (again)";

// Filled by position in doctorBrowsers (out, counts, root), so the order of the first three fields
// matters.
struct Lines {
  std::ostream& out;
  bool counts;
  // at() strips the leading slash before joining, because joining an absolute path would replace
  // root: with root /tmp/t, /etc/x becomes /tmp/t/etc/x.
  fs::path root;
  // Goes from true to false at most once and is not set back, so one counted problem decides the
  // result.
  bool allWell = true;

  // A path of the machine as this check sees it (below root).
  fs::path at(const fs::path& absolute) const { return root / absolute.relative_path(); }

  void ok(const std::string& what) { out << "ok      " << what << "\n"; }
  void note(const std::string& what) { out << "note    " << what << "\n"; }
  // When problems do not count, the same finding and hint are printed as a note and allWell is
  // left alone.
  void problem(const std::string& what, const std::string& hint) {
    if (counts) allWell = false;
    out << (counts ? "PROBLEM " : "note    ") << what << "\n        " << hint << "\n";
  }
};

// A missing file, an unreadable one and broken JSON all give nullopt; the false passed to parse
// asks for a discarded value instead of an exception. A caller that must tell these cases apart
// has to look for the file itself. The result may still be JSON other than an object.
std::optional<json> readJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  json j = json::parse(std::istreambuf_iterator<char>(in), {}, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// X_OK also holds for a folder that may be entered, hence the second test. It comes second so that
// the throwing form of is_regular_file is asked only about a path that was reached.
bool executable(const fs::path& p) { return ::access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p); }

// A missing key, a value that is no string and a j that is no object all give "".
std::string text(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// Whole strings must match; entries of other types are passed over, and a value that is no array
// holds nothing.
bool holds(const json& list, const std::string& value) {
  if (!list.is_array()) return false;
  for (const auto& v : list)
    if (v.is_string() && v.get<std::string>() == value) return true;
  return false;
}

// The host manifest this browser reads: there, naming a program that is
// there, allowing our extension.
void checkHost(Lines& l, const Browser& b) {
  // For Chromium this gives /etc/chromium/native-messaging-hosts/kel.webatm.bridge.json.
  const fs::path manifest = fs::path(b.hostFolder) / (std::string(kHostName) + ".json");
  const auto m = readJson(l.at(manifest));
  // Existence is asked separately because readJson answers the same for a missing and a broken
  // file, and the two get different messages.
  if (!fs::exists(l.at(manifest))) return l.problem(b.name + std::string(": no card host manifest ") + manifest.string(), kReinstall);
  // value() below throws on anything but an object, so this test has to come before it.
  if (!m || !m->is_object()) return l.problem(b.name + std::string(": ") + manifest.string() + " is not a manifest", kReinstall);
  const std::string host = text(*m, "path");
  // Chromium manifests list origins, with the scheme and a closing slash, while Firefox manifests
  // list bare extension IDs. A missing list becomes null, which holds() answers with false.
  const bool allowed = b.kind == Kind::Chromium
                           ? holds(m->value("allowed_origins", json()), "chrome-extension://" + std::string(kChromiumId) + "/")
                           : holds(m->value("allowed_extensions", json()), kFirefoxId);
  // One finding per manifest: a missing program is reported ahead of a wrong extension ID. The
  // program is looked up below root but printed as the manifest writes it.
  if (host.empty() || !executable(l.at(host)))
    l.problem(b.name + std::string(": ") + manifest.string() + " names " + (host.empty() ? "no program" : host) +
                  ", which is not there",
              kReinstall);
  else if (!allowed)
    l.problem(b.name + std::string(": ") + manifest.string() + " does not allow the extension " +
                  (b.kind == Kind::Chromium ? kChromiumId : kFirefoxId),
              "the manifest and the extension come from different builds: " + std::string(kReinstall));
  else
    l.ok(b.name + std::string(": card host ") + host + " (" + manifest.string() + ")");
}

// The extension where this browser takes it from outside its store.
void checkSystemExtension(Lines& l, const Browser& b) {
  if (b.kind == Kind::Firefox) {
    // Firefox takes the packed extension itself, in a file named after its ID, so the file's
    // presence is the finding.
    const fs::path xpi = fs::path(b.extensionFolder) / (std::string(kFirefoxId) + ".xpi");
    if (fs::is_regular_file(l.at(xpi)))
      l.ok(b.name + std::string(": extension installed for every profile (") + xpi.string() + ")");
    else
      l.problem(b.name + std::string(": the extension is not installed (no ") + xpi.string() + ")", kReinstall);
    // Debian's Firefox ESR: without our preference a profile of before the
    // install starts the extension one browser start late.
    if (fs::is_directory(l.at(kFirefoxEsrPrefs)) && !fs::is_regular_file(l.at(kFirefoxEsrPrefs) / "kel-webatm.js"))
      l.problem(b.name + std::string(": no ") + kFirefoxEsrPrefs + "/kel-webatm.js: profiles of before the install "
                "start the extension only at their second start", kReinstall);
    // What follows reads the JSON registration that the Chromium family uses.
    return;
  }
  // Here the file named after the ID is only a pointer: it gives the path of the packed extension
  // and its version, and both are checked.
  const fs::path file = fs::path(b.extensionFolder) / (std::string(kChromiumId) + ".json");
  const auto e = readJson(l.at(file));
  // An absent file, broken JSON and JSON that is no object share this finding.
  if (!e || !e->is_object())
    return l.problem(b.name + std::string(": the extension is not installed (no ") + file.string() + ")", kReinstall);
  const std::string crx = text(*e, "external_crx");
  // The empty case is tested first, since at("") would name root itself.
  if (crx.empty() || !fs::is_regular_file(l.at(crx)))
    l.problem(b.name + std::string(": ") + file.string() + " names " + crx + ", which is not there", kReinstall);
  else if (text(*e, "external_version") != kVersion)
    l.problem(b.name + std::string(": ") + file.string() + " is of version " + text(*e, "external_version") +
                  ", this program of " + kVersion,
              kReinstall);
  else
    l.ok(b.name + std::string(": extension installed for every profile (") + file.string() + ")");
}

// The profile folders profiles.ini names (Path=, below the folder unless
// IsRelative=0).
std::vector<fs::path> profilesIni(const fs::path& folder) {
  // Path and IsRelative may come in either order within a section, so an entry is held back until
  // its section ends. A missing profiles.ini gives an empty list.
  std::vector<fs::path> out;
  std::ifstream in(folder / "profiles.ini");
  std::string line, path;
  bool relative = true;
  auto flush = [&] {
    // With folder /home/u/.mozilla/firefox, Path=ab.default gives
    // /home/u/.mozilla/firefox/ab.default; after IsRelative=0 the path is taken as written.
    // Sections without a Path add nothing.
    if (!path.empty()) out.push_back(relative ? folder / path : fs::path(path));
    path.clear();
    relative = true;
  };
  while (std::getline(in, line)) {
    // Takes off the carriage return of a CRLF file, which would otherwise end up in the path and
    // make the IsRelative comparison fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') flush();
    else if (line.rfind("Path=", 0) == 0) path = line.substr(5);
    else if (line == "IsRelative=0") relative = false;
  }
  // No header follows the last section, so without this call its profile would be lost.
  flush();
  return out;
}

// The user's profiles of this browser: the folders it keeps them in, and
// for Firefox what its profiles.ini there names.
std::vector<fs::path> profilesOf(const Browser& b, const fs::path& home) {
  // A folder counts as a profile only when it holds this file; that sorts out the other folders
  // kept beside the profiles.
  const char* marker = b.kind == Kind::Chromium ? "Preferences" : "extensions.json";
  std::vector<fs::path> found;
  // With the error_code forms, a folder that cannot be opened gives no profiles instead of an
  // exception.
  std::error_code ec;
  for (const char* folder : b.profiles) {
    const fs::path root = home / folder;
    if (!fs::is_directory(root, ec)) continue;
    for (const auto& entry : fs::directory_iterator(root, ec))
      if (entry.is_directory(ec)) found.push_back(entry.path());
    // profiles.ini can name profiles outside this folder, which the scan above cannot see. Those
    // inside are found twice and reduced to one below.
    if (b.kind == Kind::Firefox)
      for (const auto& p : profilesIni(root)) found.push_back(p);
  }
  std::vector<fs::path> profiles;
  for (const auto& p : found) {
    // Makes different spellings of one path equal, such as a/./b and a/b, before the duplicate
    // test. It works on the text alone, so symbolic links are not resolved.
    const fs::path profile = p.lexically_normal();
    if (fs::exists(profile / marker, ec) && std::find(profiles.begin(), profiles.end(), profile) == profiles.end())
      profiles.push_back(profile);
  }
  // Directory iteration has no set order; sorting keeps the report the same from run to run.
  std::sort(profiles.begin(), profiles.end());
  return profiles;
}

// What the browser made of it in each of the user's profiles it can read.
void checkProfiles(Lines& l, const Browser& b, const fs::path& home) {
  // A browser without profiles gets no line here.
  for (const auto& p : profilesOf(b, home)) {
    const std::string where = b.name + std::string(", profile ") + p.string();
    const std::string restart = "restart " + std::string(b.name) + ": it takes the extension in when it starts";
    if (b.kind == Kind::Chromium) {
      // The extension's entry is in Preferences, or in Secure Preferences.
      std::optional<json> entry;
      // Both files are read to the end, so an entry in Secure Preferences wins over one in
      // Preferences.
      for (const char* file : {"Preferences", "Secure Preferences"}) {
        const auto prefs = readJson(p / file);
        if (!prefs) continue;
        const json pointer = prefs->value(json::json_pointer("/extensions/settings/" + std::string(kChromiumId)), json());
        // An uninstalled extension leaves an empty entry behind.
        if (pointer.is_object() && pointer.contains("path")) entry = pointer;
      }
      // No entry is only a note, as the browser may not have started since the install. An empty
      // or null disable_reasons counts as switched on.
      if (!entry)
        l.note(where + ": the extension is not there yet; " + restart);
      else if (entry->contains("disable_reasons") && !(*entry)["disable_reasons"].empty())
        l.problem(where + ": the extension is switched off",
                  std::string("open ") + b.switchOn + " and switch \"KEL WebATM\" on");
      else
        l.ok(where + ": the extension is on");
      continue;
    }
    const auto addons = readJson(p / "extensions.json");
    // Points into addons, which must therefore live as long as it is used.
    const json* addon = nullptr;
    if (addons && addons->contains("addons") && (*addons)["addons"].is_array())
      for (const auto& a : (*addons)["addons"])
        if (a.is_object() && text(a, "id") == kFirefoxId) addon = &a;
    // Absent is a note, present but inactive a problem; an entry without "active" counts as
    // inactive.
    if (!addon) {
      l.note(where + ": the extension is not there yet; " + restart);
    } else if (!addon->value("active", false)) {
      l.problem(where + ": the extension is switched off",
                "open about:addons, Extensions, and switch \"KEL WebATM\" on");
    } else {
      // An active extension can still lack access to sites, so this is asked separately. The
      // pattern has to be there literally: a grant for a single site does not satisfy it, and a
      // missing list counts as no grant.
      const json origins = addon->value(json::json_pointer("/userPermissions/origins"), json::array());
      if (!holds(origins, "https://*/*"))
        l.problem(where + ": the extension may not read the bank's pages",
                  "open about:addons, \"KEL WebATM\", Permissions, and allow access to all websites");
      else
        l.ok(where + ": the extension is on");
    }
  }
}

}  // namespace

bool webatm::doctorBrowsers(std::ostream& out, bool counts, const fs::path& root, const char* home) {
  Lines l{out, counts, root};
  bool any = false;
  for (const Browser& b : kBrowsers) {
    bool found = false;
    // Once one program is found, the remaining ones are not looked up.
    for (const char* program : b.programs) found = found || executable(l.at(program));
    if (!found) continue;
    any = true;
    // The checks do not depend on each other's outcome, so one run shows what is wrong at each
    // stage.
    checkHost(l, b);
    checkSystemExtension(l, b);
    if (home && *home) checkProfiles(l, b, home);
  }
  // A confined browser alone is a problem; beside one the package serves, a note.
  const bool served = any;
  for (const ConfinedBrowser& c : kConfined) {
    bool found = false;
    for (const std::string place : c.places) {
      // The "~/" is cut off before joining: with home /home/u, "~/.local/x" becomes
      // /home/u/.local/x. Other places go below root.
      const bool inHome = place.rfind("~/", 0) == 0;
      if (inHome && !(home && *home)) continue;
      // Existence is enough here, since some of these places are folders and not programs.
      found = found || fs::exists(inHome ? fs::path(home) / place.substr(2) : l.at(place));
    }
    if (!found) continue;
    const std::string what = c.name + std::string(": cannot use the card as installed");
    if (served)
      l.note(what + "; " + c.needs);
    else
      l.problem(what, c.needs);
    // served was fixed before this loop, so with two confined browsers and no ordinary one, both
    // are problems.
    any = true;
  }
  // A note, not a problem: a machine without browsers does not fail this part.
  if (!any) l.note("browsers: none of Chromium, Google Chrome, Microsoft Edge or Firefox is installed");
  if (!counts) l.note("browsers: this webatm is a build tree's; the browsers use the installed package's files");
  // Stays true when counts is false, whatever was found.
  return l.allWell;
}
