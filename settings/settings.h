// Deployment settings: the allowed page domain (or exact origins), the key pool shared with the
// bank's server, the session key's head and the readers that have a PIN pad.
// One seam, like the clock's: the settings file, read once, or the values a
// test hands in with useSettings.
// A setting that is missing, malformed or repeated stays unset; what needs it
// refuses. Every such problem is kept, by line, without the setting's value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace conf {

struct Settings {
  std::optional<std::string> allow_domain;      // host name, lower-case
  std::optional<std::string> key_pool;          // exactly 1000 printable characters
  std::optional<std::string> session_key_head;  // exactly 3 printable characters
  // Reader-name patterns (shell wildcards * ? [...]), joined by ','. Optional:
  // unset, the page's reader type stands on any reader; empty, no reader has
  // a PIN pad. A malformed or repeated line leaves it empty.
  std::optional<std::string> pinpad_readers;
  // Exact origins ("https://webatm.bank.example", "https://bank.example:8443"),
  // lower-case, without a default port, joined by ','. Optional: when set it
  // is the rule instead of allow_domain (which it makes optional); a
  // malformed or repeated line leaves it empty, so no page passes.
  std::optional<std::string> allow_origin;

  std::string path;                   // the file read; empty when none was found
  std::vector<std::string> problems;  // "line 4: ..." or a problem of the file; never a value
};

// Hands in the settings conf::current gives (a test's values; they must stay
// alive while in use). nullptr: the file's again.
void useSettings(const Settings* settings);

// The places looked at, in order: $KELWEBATM_CONFIG (alone, when set),
// else ${XDG_CONFIG_HOME:-$HOME/.config}/kel-webatm/plugin.conf, then
// /etc/kel-webatm/plugin.conf.
std::vector<std::string> candidatePaths();
// The first candidate that exists (the explicit one even when it does not).
std::string filePath();
// Parses one settings text.
Settings parse(const std::string& text);
// Reads one file: problems of the file itself (missing, a folder, not text)
// or of its lines.
Settings readFile(const std::string& path);
// Whether pinpad_readers names the reader (true while it is unset).
bool isPinPadReader(const Settings& settings, std::string_view readerName);
// Text with A-Z as a-z, nothing else changed.
std::string lowerAscii(std::string_view text);
// A host name as allow_domain and the origin check compare it: lower-case
// (ASCII), without the brackets of an IPv6 literal and one trailing dot.
std::string normalHost(std::string_view host);
// The settings everything reads: those handed in with useSettings, else the
// file's, read at first use. The file's problems go once to the log seam
// (standard error), the only place the module can say why a page is refused.
const Settings& current();
// Reads the file again (tests of the file itself); says nothing.
void reload();

}  // namespace conf
