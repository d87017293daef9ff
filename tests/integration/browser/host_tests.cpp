// browser-host itself: the origin a page gets from a mapped URL, and the
// exit status it makes of the page's verdict. No plug-in, no card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host_run.h"

namespace {

struct HostCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* mapPrefix;
  const char* url;
  const char* expectedQuery;  // what the page compares location with
  int exitCode;
  const char* printed;        // a line the host must print
};

// GoogleTest finds this by argument-dependent lookup and shows the URL as the parameter instead of
// raw bytes.
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.url; }

class BrowserHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(BrowserHost, GivesThePageItsUrlsOriginAndItsVerdict) {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset, and the test is skipped, not failed.
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display: set DISPLAY (Xvfb is enough)";
  const HostCase& c = GetParam();
  const std::string url = std::string(c.url) + c.expectedQuery;
  // The short timeout matters for the NoVerdict case, which ends only when it runs out.
  const HostRun r = runProgram(BROWSER_HOST,
                               {"--timeout", "2", "--map", std::string(c.mapPrefix) + "=" + BROWSER_PAGES_DIR, url}, {});
  EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
  // The newlines around PASS in the expected text make it match a whole line, not a word inside
  // another message.
  EXPECT_NE(r.output.find(c.printed), std::string::npos) << "want \"" << c.printed << "\" in\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserHost,
    ::testing::Values(
        HostCase{"Https", "https://webatm.bank.example/", "https://webatm.bank.example/host-origin.html",
                 "?protocol=https:&host=webatm.bank.example&origin=https://webatm.bank.example", 0, "\nPASS\n"},
        HostCase{"UpperCaseHostAndUserInformation", "https://bank.example:8443/t/",
                 "https://who:pw@BANK.Example:8443/t/host-origin.html",
                 "?protocol=https:&host=bank.example:8443&origin=https://bank.example:8443", 0, "\nPASS\n"},
        HostCase{"Http", "http://127.0.0.1/", "http://127.0.0.1/host-origin.html",
                 "?protocol=http:&host=127.0.0.1&origin=http://127.0.0.1", 0, "\nPASS\n"},
        HostCase{"PageSaysFail", "https://a.example/", "https://a.example/host-origin.html",
                 "?protocol=https:&host=a.example&origin=https://a.example&verdict=fail", 1, "FAIL: asked to fail"},
        HostCase{"NoVerdict", "https://a.example/", "https://a.example/host-origin.html",
                 "?protocol=https:&host=a.example&origin=https://a.example&verdict=none", 2, "TIMEOUT"},
        HostCase{"UnmappedPage", "https://a.example/", "https://b.example/host-origin.html", "", 1,
                 "FAIL: no local file for the page"}),
    [](const ::testing::TestParamInfo<HostCase>& tc) { return std::string(tc.param.name); });

}  // namespace
