// webatm doctor's rule line and its verdict on one page's address, against
// settings files of the test's own: the rule as the origin check applies
// it, and the settings line that decides a refusal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doctor_rule.h"
#include "settings.h"

namespace fs = std::filesystem;

namespace {

struct Case {
  const char* name;
  const char* settings;  // the file's text
  const char* page;
  bool allowed;
  const char* rule;     // the rule line holds this
  const char* decides;  // a refusal's hint holds this ("" when allowed)
};

class DoctorRule : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "doctor-rule.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  conf::Settings read(const std::string& text) {
    std::ofstream(dir_ / "plugin.conf") << text;
    return conf::readFile((dir_ / "plugin.conf").string());
  }
  fs::path dir_;
};

TEST_P(DoctorRule, SaysWhetherThePageMayAndWhichLineDecides) {
  const Case& c = GetParam();
  const conf::Settings s = read(c.settings);
  const std::string rule = webatm::ruleText(s);
  EXPECT_NE(rule.find(c.rule), std::string::npos) << rule;
  const DoctorPageVerdict v = webatm::pageVerdict(s, c.page);
  EXPECT_EQ(v.allowed, c.allowed) << v.line;
  EXPECT_NE(v.line.find(c.page), std::string::npos) << v.line;
  if (c.allowed) {
    EXPECT_EQ(v.hint, "");
  } else {
    EXPECT_NE(v.hint.find((dir_ / "plugin.conf").string()), std::string::npos) << v.hint;
    EXPECT_NE(v.hint.find(c.decides), std::string::npos) << v.hint;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoctorRule,
    ::testing::Values(
        Case{"DomainLetsItsSubDomainIn", "allow_domain = bank.example\n", "https://webatm.bank.example/atm", true, "from https://bank.example and its sub-domains", ""},
        Case{"AnotherDomainIsRefusedByItsLine", "# the bank\n\nallow_domain = bank.example\n", "https://evil.example/", false, "https://bank.example",
             "line 3: allow_domain = bank.example"},
        Case{"PlainHttpIsRefused", "allow_domain = bank.example\n", "http://webatm.bank.example/", false, "https://bank.example",
             "line 1: allow_domain = bank.example"},
        // A loopback domain lets plain http in as well: the rule line says so.
        Case{"LoopbackLetsPlainHttpIn", "allow_domain = localhost\n", "http://localhost:8080/", true, "from https://localhost and http://localhost", ""},
        Case{"OriginsDecideOverTheDomain", "allow_domain = bank.example\n  allow_origin = https://webatm.bank.example:8443\n", "https://webatm.bank.example/",
             false, "exactly https://webatm.bank.example:8443 (allow_origin)",
             "line 2: allow_origin = https://webatm.bank.example:8443"},
        Case{"AnExactOriginLetsItIn", "allow_origin = https://webatm.bank.example:8443\n", "https://webatm.bank.example:8443/x", true, "exactly", ""},
        Case{"NoRuleAtAll", "colour = blue\n", "https://webatm.bank.example/", false, "", "set allow_domain"}),
    [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
