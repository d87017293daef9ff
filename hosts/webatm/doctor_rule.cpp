/*
 * Puts the page rule into words for the report and explains the verdict on one address. The
 * verdict itself is CheckURL's; the rest builds the text around it, and in both functions
 * allow_origin, when set, hides allow_domain. For a refused page the settings file is read again
 * as plain text, to quote the line responsible.
 */
#include "doctor_rule.h"

#include <fstream>
#include <string>

#include "check_url.h"
#include "settings.h"

namespace {

bool loopback(const std::string& host) { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }

// "line N: TEXT" of the first line that sets key in the file ("" when none):
// a repeated one leaves the setting unset, so the first names it as well.
std::string settingLine(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto start = line.find_first_not_of(" \t");
    // This compares only the beginning of the word; the test for "=" below rules out longer keys,
    // so allow_domain does not match "allow_domain_x = a".
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const auto after = line.find_first_not_of(" \t", start + key.size());
    if (after != std::string::npos && line[after] == '=')
      return path + " line " + std::to_string(number) + ": " + line.substr(start);
  }
  return "";
}

}  // namespace

std::string webatm::ruleText(const conf::Settings& s) {
  if (s.allow_origin) {
    // A copy, as its commas become blanks for display. Set but empty still counts as a rule, one
    // that admits no origin.
    std::string origins = *s.allow_origin;
    for (auto& c : origins)
      if (c == ',') c = ' ';
    return "pages may use the card from exactly " + (origins.empty() ? std::string("no origin") : origins) +
           " (allow_origin)";
  }
  if (!s.allow_domain) return "";
  const std::string& d = *s.allow_domain;
  // Plain http passes for a loopback domain, as the origin check lets it.
  const std::string schemes = loopback(d) ? "https://" + d + " and http://" + d : "https://" + d;
  return "pages may use the card from " + schemes + " and its sub-domains, any port " +
         "(allow_domain; allow_origin would name exact origins)";
}

DoctorPageVerdict webatm::pageVerdict(const conf::Settings& s, const std::string& url) {
  DoctorPageVerdict v;
  v.allowed = CheckURL(url.c_str(), s);
  if (v.allowed) {
    v.line = "page " + url + " may use the card";
    return v;
  }
  const char* key = s.allow_origin ? "allow_origin" : "allow_domain";
  // Stays empty without a file or a matching line; the hint then names the key and not a line.
  std::string decides = s.path.empty() ? "" : settingLine(s.path, key);
  v.line = "page " + url + " may not use the card";
  if (!s.allow_origin && !s.allow_domain) {
    v.line += ": the settings set neither allow_domain nor allow_origin";
    v.hint = "set allow_domain to the bank's domain (or allow_origin to the exact origins) in " +
             (s.path.empty() ? std::string("the settings file") : s.path);
  } else {
    v.line += " under " + webatm::ruleText(s);
    v.hint = decides.empty() ? std::string("the rule is ") + key + " in " + s.path
                             : "the line that decides: " + decides;
  }
  return v;
}
