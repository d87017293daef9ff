// The browser tier: pages in QtWebKit (browser-host) drive the NPAPI module,
// which talks to the virtual card through the real pcscd. Each page checks
// itself and reports through its title; a test passes when browser-host
// exits 0. Needs an X display; the card tests need pcscd with the vpcd
// readers (run under tools/services/with-pcscd.sh).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>

#include "bank_server.h"
#include "card_facts.h"
#include "host_run.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using vcard::testsupport::TestCard;

const char* const kHead = "KEL";

// The folder of a page's URL without user information:
// "https://user@Host:8443/dir/page.html?q" -> "https://Host:8443/dir/".
std::string folderPrefix(const std::string& url) {
  const size_t start = url.find("://") + 3;
  const size_t pathStart = std::min(url.find_first_of("/?#", start), url.size());
  std::string authority = url.substr(start, pathStart - start);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  const std::string path = url.substr(pathStart, url.find_first_of("?#", pathStart) - pathStart);
  return url.substr(0, start) + authority + path.substr(0, path.rfind('/') + 1);
}

std::string query(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string q;
  for (const auto& [k, v] : params) {
    q += q.empty() ? "?" : "&";
    q += k + "=";
    for (char c : v) {
      const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
      q += plain ? std::string(1, c) : std::string(esc);
    }
  }
  return q;
}

class BrowserTier : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/browser-tier.XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    settingsDir_ = dir;
    std::ofstream(settingsDir_ / "plugin.conf") << "# written by the browser-tier tests\n"
                                                 << "allow_domain = bank.example\n"
                                                 << "key_pool = " << bank::testKeyPool() << "\n"
                                                 << "session_key_head = " << kHead << "\n";
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!settingsDir_.empty()) fs::remove_all(settingsDir_, ignored);
  }

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display: set DISPLAY (Xvfb is enough)";
    if (!fs::exists(fs::path(KELWEBATM_PLUGIN_DIR) / "libkelwebatm.so"))
      GTEST_SKIP() << "plug-in not built: " << KELWEBATM_PLUGIN_DIR << "/libkelwebatm.so";
    ASSERT_FALSE(settingsDir_.empty()) << "could not write the settings file";
  }

  // Opens the pages in one browser-host process, each URL's folder served
  // from the pages folder.
  HostRun open(const std::vector<std::string>& urls) {
    std::vector<std::string> args{"--plugin-dir", KELWEBATM_PLUGIN_DIR, "--timeout", "20"};
    std::set<std::string> mapped;
    for (const std::string& url : urls) {
      if (mapped.insert(folderPrefix(url)).second) {
        args.push_back("--map");
        args.push_back(folderPrefix(url) + "=" + BROWSER_PAGES_DIR);
      }
    }
    for (const std::string& url : urls) {
      args.push_back("--url");
      args.push_back(url);
    }
    return runProgram(BROWSER_HOST, args, {"KELWEBATM_CONFIG=" + (settingsDir_ / "plugin.conf").string()});
  }

  static fs::path settingsDir_;
};

fs::path BrowserTier::settingsDir_;

// The same with the default virtual card in "Virtual PCD 00 00".
class BrowserCardTier : public BrowserTier {
 protected:
  void SetUp() override {
    BrowserTier::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!vcard::testsupport::readerListed(vcard::testsupport::kReader0))
      GTEST_SKIP() << "pcscd does not list the vpcd readers: run under tools/services/with-pcscd.sh";
    card_ = std::make_unique<TestCard>("default");
    ASSERT_TRUE(card_->insert()) << "the virtual card did not get into " << card_->readerName();
  }
  std::unique_ptr<TestCard> card_;
};

TEST_F(BrowserTier, FindsThePluginByMimeTypeInEmbedAndObject) {
  const HostRun r = open({"https://webatm.bank.example/discovery.html"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(BrowserTier, EveryMethodButGetComVersionAnswersANumber) {
  const HostRun r = open({"https://webatm.bank.example/methods.html"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(BrowserTier, RefusedNamesAndAccessesRaiseScriptErrors) {
  const HostRun r = open({"https://webatm.bank.example/script-errors.html"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(BrowserCardTier, CardSessionReadsWhatTheCardHolds) {
  const CardFacts f = cardFacts(card_->card().profile());
  std::vector<std::pair<std::string, std::string>> params{{"cardNo", f.cardNo}, {"issuer", f.issuer}};
  for (size_t i = 0; i < 8; ++i) {
    params.push_back({"account" + std::to_string(i), f.accounts[i]});
    params.push_back({"payeeBank" + std::to_string(i), f.payeeBanks[i]});
    params.push_back({"payeeAccount" + std::to_string(i), f.payeeAccounts[i]});
  }
  const HostRun r = open({"https://webatm.bank.example/card-session.html" + query(params)});
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(BrowserCardTier, LoginTacEqualsTheServersOwnComputation) {
  const int indexes[16] = {0, 999, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
  const bank::Session s = bank::makeSession(bank::testKeyPool(), indexes, kHead, "BROWSER-TIER1");
  const bank::Session other = bank::makeSession(bank::testKeyPool(), indexes, "XYZ", "BROWSER-TIER1");
  const CardFacts f = cardFacts(card_->card().profile());
  std::string text = f.cardNo;
  for (const std::string& a : f.accounts) text += a;
  text += s.sessionKey;
  const HostRun r = open({"https://webatm.bank.example/login-tac.html" +
                          query({{"nono", s.nono},
                                 {"SessionKey", s.encryptedKey},
                                 {"wrongHead", other.encryptedKey},
                                 {"tac", bank::selfMac(s.sessionKey, text)}})});
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Origins in the browser: what location.href says decides, never the path,
// the query or user information.
struct OriginCase {
  const char* name;
  const char* url;
  int expect;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.url << " -> " << c.expect; }

class BrowserOrigin : public BrowserCardTier, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(BrowserOrigin, ConnectCardFollowsTheAllowedDomain) {
  const OriginCase& c = GetParam();
  const HostRun r = open({std::string(c.url) + "origin.html?expect=" + std::to_string(c.expect)});
  EXPECT_EQ(r.exitCode, 0) << c.url << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(Table, BrowserOrigin,
                         ::testing::Values(OriginCase{"Domain", "https://bank.example/", 0},
                                           OriginCase{"UpperCase", "https://WEBATM.BANK.EXAMPLE/", 0},
                                           OriginCase{"SubDomainAndPort", "https://a.b.bank.example:8443/", 0},
                                           OriginCase{"FrontOfLongerHost", "https://bank.example.evil.example/", 5004},
                                           OriginCase{"WithoutTheDot", "https://evilbank.example/", 5004},
                                           OriginCase{"PlainHttp", "http://bank.example/", 5004},
                                           OriginCase{"UserInformation", "https://bank.example@evil.example/", 5004},
                                           OriginCase{"InThePath", "https://evil.example/bank.example/", 5004}),
                         [](const ::testing::TestParamInfo<OriginCase>& tc) { return std::string(tc.param.name); });

// One module serves both pages; each instance must check its own page. Both
// orders, so that a module keeping only the first or only the last URL fails.
TEST_F(BrowserCardTier, TwoPagesInOneProcessKeepTheirOwnUrl) {
  const std::string allowed = "https://webatm.bank.example/origin.html?delay=300&expect=0";
  const std::string refused = "https://evil.example/origin.html?delay=300&expect=5004";
  const HostRun first = open({allowed, refused});
  EXPECT_EQ(first.exitCode, 0) << first.output;
  const HostRun second = open({refused, allowed});
  EXPECT_EQ(second.exitCode, 0) << second.output;
}

}  // namespace
