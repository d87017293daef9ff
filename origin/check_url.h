// The origin check: may the page at pageUrl use the card?
#pragma once

#include <string>

// Passes when the page is https and its host is allowURL or a sub-domain of it
// (letter case and one trailing dot ignored). Plain http passes only when
// allowURL is a loopback host (localhost, 127.0.0.1, ::1), for local
// development. No URL, an empty allowURL or a URL without a host fail.
bool CheckURL(const char* pageUrl, const char* allowURL);

// Passes when the page's origin (scheme, host and port; the default port
// when none is given) is one of origins, the exact origins of the setting
// allow_origin joined by ','.
bool CheckOrigin(const char* pageUrl, const std::string& origins);

namespace conf {
struct Settings;
}  // namespace conf
// The deployment's rule: allow_origin when it is set, else allow_domain
// (neither set fails).
bool CheckURL(const char* pageUrl, const conf::Settings& settings);
// CheckURL against the settings in use.
bool CheckURL(const char* pageUrl);
// Whether the rule in force lets some page of site pass, where site is the
// host of pageUrl or a domain it is under (its registrable domain, as the
// extension reckons it): a refusal of pageUrl then says nothing of the site's
// other pages.
bool CheckSite(const char* pageUrl, const char* site, const conf::Settings& settings);
