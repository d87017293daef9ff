#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "check_url.h"
#include "settings.h"

namespace {

struct Case {
  const char* url;
  const char* domain;
  bool passes;
};

class CheckUrlTable : public ::testing::TestWithParam<Case> {};

// "3_https_bank_example_8443_x_y_z_passes": the case's number, its URL and the verdict.
std::string caseName(const ::testing::TestParamInfo<Case>& tc) {
  std::string name = std::to_string(tc.index) + "_";
  for (const char* c = tc.param.url ? tc.param.url : "null"; *c && name.size() < 48; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name + (tc.param.passes ? "_passes" : "_refused");
}

TEST_P(CheckUrlTable, Decides) {
  const Case& c = GetParam();
  EXPECT_EQ(CheckURL(c.url, c.domain), c.passes) << c.url << " against " << (c.domain ? c.domain : "(null)");
}

INSTANTIATE_TEST_SUITE_P(
    Origins, CheckUrlTable,
    ::testing::Values(
        // The domain itself, in any case, with port, trailing dot, path and query.
        Case{"https://bank.example/", "bank.example", true}, Case{"https://BANK.Example/atm", "bank.example", true},
        Case{"https://bank.example/", "Bank.EXAMPLE", true}, Case{"HTTPS://bank.example:8443/x?y#z", "bank.example", true},
        Case{"https://bank.example./", "bank.example", true}, Case{"https://bank.example", "bank.example", true},
        Case{"https://bank.example?q=1", "bank.example", true}, Case{"https://user:pw@bank.example/", "bank.example", true},
        // A scheme is not a host: no dot of it is dropped.
        Case{"http.://localhost:8080/", "localhost", false}, Case{"https.://bank.example/", "bank.example", false},
        // Sub-domains.
        Case{"https://www.bank.example/atm", "bank.example", true}, Case{"https://a.b.bank.example/", "bank.example", true},
        // The domain anywhere but at the end of the host.
        Case{"https://evil.example/bank.example", "bank.example", false},
        Case{"https://evil.example/?h=bank.example", "bank.example", false},
        Case{"https://evil.example/#bank.example", "bank.example", false},
        Case{"https://bank.example@evil.example/", "bank.example", false},
        Case{"https://bank.example:pw@evil.example/", "bank.example", false},
        Case{"https://bank.example.evil.example/", "bank.example", false},
        Case{"https://evilbank.example/", "bank.example", false},
        Case{"https://evil.example\\@bank.example/", "bank.example", false},
        Case{"https://bank.example:443evil/", "bank.example", false},
        // Schemes: https only, plain http only for a loopback domain.
        Case{"http://bank.example/", "bank.example", false}, Case{"ftp://bank.example/", "bank.example", false},
        Case{"file:///bank.example/", "bank.example", false}, Case{"https:bank.example", "bank.example", false},
        Case{"http://localhost:8080/atm", "localhost", true}, Case{"http://127.0.0.1/", "127.0.0.1", true},
        Case{"http://[::1]:8080/", "::1", true}, Case{"https://[::1]/", "[::1]", true},
        Case{"http://[::1]/", "localhost", false}, Case{"https://[::2]/", "::1", false},
        Case{"https://[::1/", "::1", false},
        // Nothing to check against.
        Case{nullptr, "bank.example", false}, Case{"", "bank.example", false},
        Case{"https://bank.example/", "", false}, Case{"https://bank.example/", nullptr, false},
        Case{"https://bank.example/", ".", false}, Case{"https:///path", "bank.example", false},
        Case{"https://@/", "bank.example", false}, Case{"bank.example", "bank.example", false},
        // Empty labels name no host, on either side.
        Case{"https://bank..@a....:", "..", false}, Case{"https://a...x/", "..x", false},
        Case{"https://x..bank.example/", ".bank.example", false}, Case{"https://x..bank.example/", "bank.example", false},
        Case{"https://.bank.example/", "bank.example", false}),
    caseName);

// allow_origin: scheme, host and port exact (the default port written or not),
// no sub-domain, no other port; when it is set it is the rule.
TEST(CheckOrigin, OnlyTheListedOriginsPass) {
  const std::string origins = "https://webatm.bank.example,https://pay.bank.example:8443,http://localhost:8080";
  struct OriginCase {
    const char* url;
    bool passes;
  } cases[] = {
      {"https://webatm.bank.example/atm/index.html?x=1", true},
      {"https://WEBATM.bank.example:443/", true},
      {"https://webatm.bank.example./", true},
      {"https://user@webatm.bank.example/", true},
      {"https://pay.bank.example:8443/", true},
      {"https://pay.bank.example:08443/", true},
      {"http://localhost:8080/", true},
      {"https://bank.example/", false},
      {"https://www.webatm.bank.example/", false},
      {"https://webatm.bank.example:8443/", false},
      {"https://pay.bank.example/", false},
      {"http://webatm.bank.example/", false},
      {"http://localhost/", false},
      {"https://webatm.bank.example@evil.example/", false},
      {"https://evil.example/https://webatm.bank.example", false},
      {"https://webatm.bank.example.evil.example/", false},
      {"https://webatm.bank.example:99999999999999999999/", false},
      {nullptr, false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckOrigin(c.url, origins), c.passes) << (c.url ? c.url : "(null)");
  EXPECT_FALSE(CheckOrigin("https://webatm.bank.example/", ""));

  conf::Settings settings;
  settings.allow_domain = "bank.example";
  EXPECT_TRUE(CheckURL("https://www.bank.example/", settings));
  settings.allow_origin = "https://webatm.bank.example";
  EXPECT_FALSE(CheckURL("https://www.bank.example/", settings)) << "the exact origins are the rule";
  EXPECT_TRUE(CheckURL("https://webatm.bank.example/", settings));
  settings.allow_origin = "";  // a broken line
  EXPECT_FALSE(CheckURL("https://webatm.bank.example/", settings));
}

TEST(CheckSite, TellsWhetherTheRefusedPagesSiteHasAllowedPages) {
  struct SiteCase {
    const char* domain;   // allow_domain, or nullptr
    const char* origins;  // allow_origin, or nullptr
    const char* page;
    const char* site;
    bool hasAllowed;
  };
  const SiteCase cases[] = {
      {"bank.example", nullptr, "https://www.bank.example", "bank.example", true},
      {"webatm.bank.example", nullptr, "https://www.bank.example", "bank.example", true},
      {"webatm.bank.example", nullptr, "http://webatm.bank.example", "bank.example", true},
      {"bank.example", nullptr, "https://evil.example", "evil.example", false},
      {"bank.example", nullptr, "https://evilbank.example", "evilbank.example", false},
      {"bank.example", nullptr, "https://bank.example.evil.example", "evil.example", false},
      // the site must be the page's own: a claimed one it is not under says nothing
      {"bank.example", nullptr, "https://evil.example", "bank.example", false},
      {"bank.example", nullptr, "https://www.bank.example", "", false},
      {"bank.example", nullptr, "https://www.bank.example", "example", true},
      {nullptr, "https://webatm.bank.example,https://pay.other.example:8443", "https://www.bank.example", "bank.example", true},
      {nullptr, "https://webatm.bank.example,https://pay.other.example:8443", "https://x.other.example", "other.example", true},
      {nullptr, "https://webatm.bank.example", "https://www.evil.example", "evil.example", false},
      {nullptr, "", "https://www.bank.example", "bank.example", false},
      {nullptr, nullptr, "https://www.bank.example", "bank.example", false},
  };
  for (const auto& c : cases) {
    conf::Settings settings;
    if (c.domain) settings.allow_domain = c.domain;
    if (c.origins) settings.allow_origin = c.origins;
    EXPECT_EQ(CheckSite(c.page, c.site, settings), c.hasAllowed) << c.page << " in " << c.site;
  }
}

}  // namespace
