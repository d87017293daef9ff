// webatm doctor's lines on the rule of which pages may use the card: the
// rule as the origin check applies it, and whether one page's address
// passes it and, when not, which line of the settings file decides that.
#pragma once

#include <string>

namespace conf {
struct Settings;
}  // namespace conf

namespace webatm {
// "pages may use the card from ..." (empty when the settings set no rule).
std::string ruleText(const conf::Settings& settings);
}  // namespace webatm

struct DoctorPageVerdict {
  bool allowed = false;
  std::string line;  // what doctor says of the page
  std::string hint;  // what to do, when it may not
};
namespace webatm {
// The page at url under the settings read from settings.path.
DoctorPageVerdict pageVerdict(const conf::Settings& settings, const std::string& url);
}  // namespace webatm
