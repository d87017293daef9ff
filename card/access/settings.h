// Deployment settings, read once from the settings file: the allowed page
// domain, the key pool shared with the bank's server and the session key's head.
// A setting that is missing or malformed stays unset; what needs it refuses.
#pragma once

#include <optional>
#include <string>

struct Settings {
  std::optional<std::string> allow_domain;      // host name, lower-case
  std::optional<std::string> key_pool;          // exactly 1000 printable characters
  std::optional<std::string> session_key_head;  // exactly 3 printable characters
};

// KELWEBATM_CONFIG, else $XDG_CONFIG_HOME/kel-webatm/plugin.conf, else /etc/kel-webatm/plugin.conf.
std::string card_settings_path();
// Parses one settings text; unknown names are ignored.
Settings card_parse_settings(const std::string& text);
// The settings of this process, read at first use.
const Settings& card_settings();
// Reads the file again (tests that change KELWEBATM_CONFIG).
void card_reload_settings();
