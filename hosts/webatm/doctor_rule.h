// webatm doctor's lines on the rule of which pages may use the card: the
// rule as the origin check applies it, and whether one page's address
// passes it and, when not, which line of the settings file decides that.
#pragma once

#include <string>

namespace conf {
struct Settings;
}  // namespace conf

// "pages may use the card from ..." (empty when the settings set no rule).
std::string webatm_rule_text(const conf::Settings& settings);

struct DoctorPageVerdict {
  bool allowed = false;
  std::string line;  // what doctor says of the page
  std::string hint;  // what to do, when it may not
};
// The page at url under the settings read from settings.path.
DoctorPageVerdict webatm_page_verdict(const conf::Settings& settings, const std::string& url);
