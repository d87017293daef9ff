// The browser tier: pages in QtWebKit (browser-host) drive the NPAPI module,
// which talks to the virtual card through the real pcscd. Each page checks
// itself and reports through its title; a test passes when browser-host
// exits 0. Needs an X display; the card tests need pcscd with the vpcd
// readers (run under devkit/services/with-pcscd.sh).
#include <chrono>
#include <ostream>
#include <thread>

#include "browser_fixture.h"
#include "card_facts.h"

namespace {

using namespace browser_tier;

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

// The card pulled out once the page has read it, and put back: the page
// polls for it and calls only ConnectCard (card-back.html says what it checks).
TEST_F(BrowserCardTier, APulledCardPutBackConnectsWithConnectCardAlone) {
  card_->card().clearLog();
  bool moved = false;
  std::thread customer([&] {
    for (int i = 0; i < 200 && card_->card().apduLog().size() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!card_->remove()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    moved = card_->insert();
  });
  const HostRun r = open({"https://webatm.bank.example/card-back.html"}, 40);
  customer.join();
  EXPECT_TRUE(moved) << "the card did not go out and back";
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(BrowserCardTier, LoginTacEqualsTheServersOwnComputation) {
  const int indexes[16] = {0, 999, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
  const bank_side::Session s = bank_side::makeSession(indexes, kHead, "BROWSER-TIER1");
  const bank_side::Session other = bank_side::makeSession(indexes, "XYZ", "BROWSER-TIER1");
  const CardFacts f = cardFacts(card_->card().profile());
  std::string text = f.cardNo;
  for (const std::string& a : f.accounts) text += a;
  text += s.sessionKey;
  const HostRun r = open({"https://webatm.bank.example/login-tac.html" +
                          query({{"nono", s.nono},
                                 {"SessionKey", s.encryptedKey},
                                 {"wrongHead", other.encryptedKey},
                                 {"tac", bank_side::mac(s.sessionKey, text)}})});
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

// A page of another site that frames the bank's page gets no card session in
// the frame: the module checks the top-level page as well as the frame's own.
TEST_F(BrowserCardTier, AFrameGetsTheCardOnlyInsideAnAllowedTopLevelPage) {
  struct Case {
    const char* top;
    const char* frame;
    int expect;
  } cases[] = {
      {"https://webatm.bank.example/frame-top.html", "https://webatm.bank.example/framed.html", 0},
      {"https://evil.example/frame-top.html", "https://webatm.bank.example/framed.html", 5004},
      {"https://webatm.bank.example/frame-top.html", "https://evil.example/framed.html", 5004},
  };
  for (const auto& c : cases) {
    const HostRun r = open({std::string(c.top) + query({{"frame", c.frame}, {"expect", std::to_string(c.expect)}})},
                           20, {c.frame});
    EXPECT_EQ(r.exitCode, 0) << c.top << " framing " << c.frame << "\n" << r.output;
  }
}

// Two pages in one browser: the foreign page reads nothing of the bank page's
// ErrorInfo, and its refused calls leave the bank page's as it was.
TEST_F(BrowserCardTier, AForeignPageReadsAndWritesNothingOfTheBankPagesSession) {
  const HostRun r = open({"https://webatm.bank.example/two-origins.html?role=bank",
                          "https://evil.example/two-origins.html?role=foreign"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
