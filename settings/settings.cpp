/*
 * Finds, reads and checks the settings file and keeps the result for later callers. The first
 * conf::current() goes through filePath(), readFile() and parse(), which matches each "name =
 * value" line against kSettingRows and hands the value to that row's function. Bad input becomes a
 * text in problems, and the setting is left unset or empty as its row says. That difference
 * matters: isPinPadReader() takes unset as no restriction and empty as refusing every reader.
 * Settings given through useSettings() go before the file's.
 */
#include "settings.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "log.h"

namespace {

// The same set as in trim(). The '\r' is in it because std::getline leaves one at the end of each
// line of a file with CRLF line ends.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const auto end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// Printable ASCII only, space to '~'; a tab or a UTF-8 letter fails, an empty string passes.
bool printable(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// What may follow a value: nothing, or blanks and a '#' comment.
bool onlyComment(const std::string& rest) {
  const auto at = rest.find_first_not_of(" \t\r");
  if (at == std::string::npos) return true;
  // The '#' needs a blank before it, since a value may hold '#' itself: " # note" is a comment,
  // "#note" directly after the value is not.
  return at > 0 && rest[at] == '#';
}

// 253 is the longest a DNS name can be in text form. A single dot at the end passes here, so
// callers strip it first.
bool validDomain(const std::string& s) {
  if (s.empty() || s.size() > 253 || s.front() == '.' || s.find("..") != std::string::npos) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

// The value of a setting of fixed length: exactly `length` characters, which
// may themselves hold blanks and '#', then at most a comment.
std::optional<std::string> fixedValue(const std::string& raw, std::size_t length, std::string* why,
                                      const char* what) {
  const std::string value = trim(raw);
  std::string taken = value;
  // With length 3, "a#b # note" gives "a#b". If what follows is no comment, the whole text is
  // kept, so that "abcd" fails below with its real length of 4.
  if (value.size() > length && onlyComment(value.substr(length))) taken = value.substr(0, length);
  // The message gives the length and not the text, because the value may be a key.
  if (taken.size() != length) {
    *why = std::string(what) + " must be exactly " + std::to_string(length) + " printable characters (this one has " +
           std::to_string(taken.size()) + ")";
    return std::nullopt;
  }
  if (!printable(taken)) {
    *why = std::string(what) + " must be printable characters only";
    return std::nullopt;
  }
  return taken;
}

std::optional<std::string> domainValue(const std::string& raw, std::string* why) {
  std::string value = trim(raw);
  // A host name holds no blank, so the first one ends it and the rest may only be a comment:
  // "Bank.Example. # main" becomes "bank.example".
  const auto end = std::find_if(value.begin(), value.end(), isBlank);
  const std::string rest(end, value.end());
  value.erase(end, value.end());
  if (!onlyComment(rest)) {
    *why = "allow_domain must be one host name";
    return std::nullopt;
  }
  value = conf::normalHost(value);
  while (!value.empty() && value.back() == '.') value.pop_back();
  if (!validDomain(value)) {
    *why = "allow_domain must be a host name (letters, digits, '-' and '.')";
    return std::nullopt;
  }
  return value;
}

// Patterns separated by ',', each trimmed, empty ones dropped; a '#' at the
// start or after a blank begins a comment.
std::optional<std::string> readerPatternsValue(const std::string& raw, std::string* why) {
  std::string value = raw;
  // A '#' inside a word belongs to the pattern, so the search goes on past it: "Reader#2, Foo #
  // old" loses only "# old" and ends as "Reader#2,Foo".
  for (std::size_t at = value.find('#'); at != std::string::npos; at = value.find('#', at + 1))
    if (at == 0 || isBlank(value[at - 1])) {
      value.erase(at);
      break;
    }
  // Trimmed for the test, so that a '\r' or tab at either end does no harm; a tab in the middle is
  // still refused.
  if (!printable(trim(value))) {
    *why = "pinpad_readers must be printable characters only; until it is mended no reader counts as a PIN-pad reader";
    return std::nullopt;
  }
  std::string patterns;
  std::istringstream pieces(value);
  for (std::string piece; std::getline(pieces, piece, ',');)
    if (const std::string pattern = trim(piece); !pattern.empty()) patterns += (patterns.empty() ? "" : ",") + pattern;
  // An empty list is a valid result here, not an error: the setting is then given but matches no
  // reader.
  return patterns;
}

// Expects a lower-case host with the brackets of an IPv6 address still on, as originOf() has it.
bool loopbackHost(const std::string& host) { return host == "localhost" || host == "127.0.0.1" || host == "[::1]"; }

// One origin: https://host[:port] (http only for a loopback host), with at
// most a "/" after it; lower-case, the default port dropped.
std::optional<std::string> originOf(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!text.empty() && text.back() == '/') text.pop_back();
  std::string scheme;
  for (const char* s : {"https", "http"})
    if (text.rfind(std::string(s) + "://", 0) == 0) {
      scheme = s;
      break;
    }
  if (scheme.empty()) return std::nullopt;
  std::string hostPort = text.substr(scheme.size() + 3), host = hostPort, port;
  const auto close = hostPort.find(']');
  // The search starts at the ']' when there is one, or a colon inside an IPv6 address would be
  // taken for the port's: in "[::1]:8443" it finds the one at index 5.
  const auto colon = hostPort.find(':', close == std::string::npos ? 0 : close);
  if (colon != std::string::npos) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
    // The digit and length tests must come before std::stoi, which throws on text that is no
    // number or is too large.
    const bool digits = std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
    if (port.empty() || port.size() > 5 || !digits || std::stoi(port) == 0 || std::stoi(port) > 65535)
      return std::nullopt;
    port = std::to_string(std::stoi(port));  // no zeros in front
  }
  if (!host.empty() && host.back() == '.') host.pop_back();
  const auto addressChar = [](unsigned char c) { return std::isxdigit(c) || c == ':'; };
  const bool literal6 = host.size() > 2 && host.front() == '[' && host.back() == ']' &&
                        std::all_of(host.begin() + 1, host.end() - 1, addressChar);
  // This also refuses an empty host and whatever is left of a path or a user name, since '/' and
  // '@' are not allowed characters.
  if (!literal6 && !validDomain(host)) return std::nullopt;
  if (scheme == "http" && !loopbackHost(host)) return std::nullopt;
  if ((scheme == "https" && port == "443") || (scheme == "http" && port == "80")) port.clear();
  return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

// Origins separated by ',' or blanks, up to a '#' comment.
std::optional<std::string> originsValue(const std::string& raw, std::string* why) {
  // No accepted origin can contain a '#', so the first one starts the comment even without a blank
  // before it.
  std::string value = raw;
  if (const auto at = value.find('#'); at != std::string::npos) value.erase(at);
  std::replace(value.begin(), value.end(), ',', ' ');
  std::istringstream words(value);
  std::string origins;
  for (std::string word; words >> word;) {
    const auto origin = originOf(word);
    // One bad entry refuses the whole list, rather than leaving a shorter list that looks as if it
    // worked.
    if (!origin) {
      *why = "allow_origin must list origins such as https://webatm.bank.example or https://bank.example:8443 "
             "(https; plain http only for localhost), separated by commas; until it is mended no page may use the card";
      return std::nullopt;
    }
    origins += (origins.empty() ? "" : ",") + *origin;
  }
  // An empty list is reported as a problem, unlike an empty pinpad_readers, which is accepted in
  // silence.
  if (origins.empty()) {
    *why = "allow_origin names no origin; until it is mended no page may use the card";
    return std::nullopt;
  }
  return origins;
}

// One known setting: its name in the file, the member of Settings it fills, and how its text is
// checked.
struct SettingRow {
  const char* name;
  std::optional<std::string> conf::Settings::*field;
  // Must fill why on every failure: conf::parse() looks at why, not at the result, to decide that
  // a line is broken.
  std::optional<std::string> (*parse)(const std::string& raw, std::string* why);
  bool required;
  // The value a malformed or repeated line leaves; unset when null.
  const char* whenBroken;
};

// This and headValue() only bind the length and name, to give fixedValue() the signature a table
// row needs.
std::optional<std::string> poolValue(const std::string& raw, std::string* why) {
  return fixedValue(raw, 1000, why, "key_pool");
}

std::optional<std::string> headValue(const std::string& raw, std::string* why) {
  return fixedValue(raw, 3, why, "session_key_head");
}

// A row's place here is also its index in parse()'s firstLine, and sets the order in which missing
// settings are reported.
constexpr SettingRow kSettingRows[] = {
    {"allow_domain", &conf::Settings::allow_domain, domainValue, true, nullptr},
    {"key_pool", &conf::Settings::key_pool, poolValue, true, nullptr},
    {"session_key_head", &conf::Settings::session_key_head, headValue, true, nullptr},
    // A broken line must not hand the choice back to the page: no PIN-pad reader.
    {"pinpad_readers", &conf::Settings::pinpad_readers, readerPatternsValue, false, ""},
    // A broken line must not hand the choice back to allow_domain: no page passes.
    {"allow_origin", &conf::Settings::allow_origin, originsValue, false, ""},
};

// Levenshtein distance kept in a single row: after step i, row[j] is the number of edits from the
// first i characters of a to the first j of b. "key_pol" is 1 away from "key_pool".
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, as the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A name is repeated back only when it is a near miss of a setting's name: a
// line that is no setting may be a piece of a key.
std::string unknownName(const std::string& name) {
  // Three edits or fewer count as a near miss, and the first such row in table order is suggested.
  // Anything further off is answered with the list of names, without repeating what the line held.
  for (const auto& row : kSettingRows)
    if (editDistance(name, row.name) <= 3) return "'" + name + "' (did you mean " + row.name + "?)";
  std::string names;
  for (const auto& row : kSettingRows) names += (names.empty() ? "" : ", ") + std::string(row.name);
  return "(the known settings: " + names + ")";
}

// Null and "" are different answers: null leaves the setting unset, "" leaves it given but empty.
std::optional<std::string> brokenValue(const SettingRow& row) {
  if (!row.whenBroken) return std::nullopt;
  return std::string(row.whenBroken);
}

// True for a folder as well; readFile() tells the two apart and reports it.
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The file's settings as last loaded; meaningful once g_loaded is true.
conf::Settings g_settings;
bool g_loaded = false;
// Borrowed, not copied: what it points to must live until another pointer, or null, is given.
const conf::Settings* g_given = nullptr;

}  // namespace

// Touches A to Z only, whatever the locale, and leaves bytes outside ASCII as they are.
std::string conf::lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Brings a host to the form used for comparing: "[::1]" becomes "::1" and "Bank.Example." becomes
// "bank.example". Only one dot at the end is removed.
std::string conf::normalHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return conf::lowerAscii(host);
}

std::vector<std::string> conf::candidatePaths() {
  // An explicit path is the only candidate, so a mistyped one does not fall back to another file.
  if (const char* explicitPath = std::getenv("KELWEBATM_CONFIG"); explicitPath && *explicitPath) return {explicitPath};
  std::vector<std::string> paths;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    paths.push_back(std::string(xdg) + "/kel-webatm/plugin.conf");
  else if (const char* home = std::getenv("HOME"); home && *home)
    paths.push_back(std::string(home) + "/.config/kel-webatm/plugin.conf");
  // Last, so that a user's own file goes before the machine's.
  paths.push_back("/etc/kel-webatm/plugin.conf");
  return paths;
}

std::string conf::filePath() {
  const auto paths = conf::candidatePaths();
  // The first file that exists is used alone; files are not merged.
  for (const auto& path : paths)
    if (exists(path)) return path;
  // A sole candidate is returned even when it does not exist; with several, an empty string says
  // none was found. readFile() reports both as no settings file.
  return paths.size() == 1 ? paths.front() : std::string();
}

conf::Settings conf::parse(const std::string& text) {
  conf::Settings settings;
  // Line numbers start at 1, so 0 means the setting has not been seen.
  int firstLine[std::size(kSettingRows)] = {};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::string at = "line " + std::to_string(number) + ": ";
    const std::string trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // Only the first '=' separates, so a value may contain more of them.
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      settings.problems.push_back(at + "not a setting (expected: name = value)");
      continue;
    }
    const std::string name = trim(line.substr(0, eq));
    const auto row = std::find_if(std::begin(kSettingRows), std::end(kSettingRows),
                                  [&](const SettingRow& r) { return name == r.name; });
    if (row == std::end(kSettingRows)) {
      settings.problems.push_back(at + "unknown setting " + unknownName(name));
      continue;
    }
    const auto index = static_cast<std::size_t>(row - std::begin(kSettingRows));
    // The value is dropped on every repeat, even if the first line was good, and the message keeps
    // naming that first line.
    if (firstLine[index] != 0) {
      // Neither value wins: the file is wrong and should be mended.
      settings.problems.push_back(at + row->name + " repeated (first on line " + std::to_string(firstLine[index]) +
                                  (row->whenBroken ? "); the setting is left empty" : "); the setting is left unset"));
      settings.*(row->field) = brokenValue(*row);
      continue;
    }
    // Noted before the value is parsed, so that a malformed line is not reported as missing too
    // and a later repeat of it is still caught.
    firstLine[index] = number;
    std::string why;
    settings.*(row->field) = row->parse(line.substr(eq + 1), &why);
    if (!why.empty()) {
      settings.problems.push_back(at + why);
      settings.*(row->field) = brokenValue(*row);
    }
  }
  for (std::size_t i = 0; i < std::size(kSettingRows); ++i) {
    // Exact origins, once given, are the rule: no domain is needed then.
    const bool ruleGiven = kSettingRows[i].field == &conf::Settings::allow_domain && settings.allow_origin;
    // A broken allow_origin also lifts the need for allow_domain, because its row leaves "" and
    // not null.
    if (firstLine[i] == 0 && kSettingRows[i].required && !ruleGiven)
      settings.problems.push_back(std::string(kSettingRows[i].name) + " is not set");
  }
  return settings;
}

conf::Settings conf::readFile(const std::string& path) {
  conf::Settings settings;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    std::string looked;
    for (const auto& candidate : conf::candidatePaths()) looked += (looked.empty() ? "" : ", ") + candidate;
    settings.problems.push_back("no settings file (looked at: " + looked + ")");
    return settings;
  }
  // Set before the checks that can fail, so that the caller can name the file along with its
  // problem.
  settings.path = path;
  // Checked before opening, since on Linux a folder can be opened for reading and fails only when
  // read.
  if (S_ISDIR(st.st_mode)) {
    settings.problems.push_back(path + " is a folder, not a settings file");
    return settings;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    settings.problems.push_back(path + " cannot be read");
    return settings;
  }
  std::stringstream text;
  text << file.rdbuf();
  const std::string content = text.str();
  // Control characters other than line ends and tabs mark the file as binary. Bytes from 0x80 up
  // pass here, so a comment may hold UTF-8.
  const bool binary = std::any_of(content.begin(), content.end(), [](unsigned char c) {
    return c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t');
  });
  if (binary) {
    settings.problems.push_back(path + " is not a text file");
    return settings;
  }
  conf::Settings parsed = conf::parse(content);
  // parse() sees only the text, so the path is filled in afterwards.
  parsed.path = path;
  return parsed;
}

bool conf::isPinPadReader(const conf::Settings& settings, std::string_view readerName) {
  // Unset means every reader counts; an empty setting yields no pattern below, so none does.
  if (!settings.pinpad_readers) return true;
  const std::string name(readerName);
  std::istringstream patterns(*settings.pinpad_readers);
  // The pattern must match the whole name, with case: "Acme*" matches "Acme Reader 1", "Acme"
  // alone does not. A literal '[' needs a backslash, as it opens a character set.
  for (std::string pattern; std::getline(patterns, pattern, ',');)
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
  return false;
}

// Overwrites the stored settings in place, so a reference from current() shows the new values
// afterwards. It logs nothing and leaves settings given through useSettings() in charge.
void conf::reload() {
  g_settings = conf::readFile(conf::filePath());
  g_loaded = true;
}

// Null goes back to the settings from the file.
void conf::useSettings(const conf::Settings* settings) { g_given = settings; }

const conf::Settings& conf::current() {
  if (g_given) return *g_given;
  // g_loaded is set even when reading failed, so a missing or broken file is looked for and warned
  // about once, not on every call.
  if (!g_loaded) {
    conf::reload();
    for (const auto& problem : g_settings.problems)
      logs::warning("settings" + std::string(g_settings.path.empty() ? "" : " ") + g_settings.path + ": " + problem);
  }
  return g_settings;
}
