/*
 * Finds the settings file, parses its name=value lines and keeps the result for the whole process.
 * The first card_settings call loads it; later calls return the same object until
 * card_reload_settings replaces its contents. Each value is checked before it is stored, so a
 * setting that is present has already passed its length and character rules.
 */
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const auto end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

bool printable(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

bool validDomain(const std::string& s) {
  if (s.empty() || s.size() > 253) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

Settings g_settings;
bool g_loaded = false;

}  // namespace

std::string card_settings_path() {
  // A variable that is set but empty counts as unset, and the next choice applies.
  if (const char* explicitPath = std::getenv("KELWEBATM_CONFIG"); explicitPath && *explicitPath) return explicitPath;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/kel-webatm/plugin.conf";
  return "/etc/kel-webatm/plugin.conf";
}

Settings card_parse_settings(const std::string& text) {
  Settings settings;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The key pool may hold '#': only a line that starts with it is a comment.
    if (trim(line).rfind('#', 0) == 0) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splitting at the first '=' lets a value contain further ones.
    const std::string name = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    if (name == "allow_domain") {
      std::string domain = value;
      std::transform(domain.begin(), domain.end(), domain.begin(), [](unsigned char c) { return std::tolower(c); });
      while (!domain.empty() && domain.back() == '.') domain.pop_back();
      // A refused value leaves an earlier valid one standing; among valid duplicates the last
      // wins.
      if (validDomain(domain)) settings.allow_domain = domain;
    } else if (name == "key_pool") {
      // The length is taken after trimming, so a pool that begins or ends with a space comes out
      // short and is refused.
      if (value.size() == 1000 && printable(value)) settings.key_pool = value;
    } else if (name == "session_key_head") {
      if (value.size() == 3 && printable(value)) settings.session_key_head = value;
    }
  }
  return settings;
}

void card_reload_settings() {
  std::ifstream file(card_settings_path());
  std::stringstream text;
  // A file that cannot be opened parses as empty text, so a reload then leaves every setting
  // unset.
  if (file) text << file.rdbuf();
  g_settings = card_parse_settings(text.str());
  g_loaded = true;
}

const Settings& card_settings() {
  if (!g_loaded) card_reload_settings();
  return g_settings;
}
