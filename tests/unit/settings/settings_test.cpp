// The settings file: what is read, and what a wrong file is told about.
#include "settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Exactly the required length, in one repeated letter that is easy to search for in problem texts.
const std::string kPool(1000, 'k');
const std::string kGood = "allow_domain = bank.example\nkey_pool = " + kPool + "\nsession_key_head = ATM\n";

// Puts all problems into one string, so a single comparison shows any unexpected text. No problems
// give an empty string.
std::string joined(const std::vector<std::string>& problems) {
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  return all;
}

// The example block under "## Settings" in the README, as a user would copy it.
std::string readmeExample() {
  // If the file cannot be opened, the loop does not run and the result is empty, which the caller
  // asserts against.
  std::ifstream readme(KELWEBATM_README);
  std::string line, block;
  bool inSection = false, inBlock = false;
  while (std::getline(readme, line)) {
    // Any heading of this level switches the section on or off. A deeper heading such as "### x"
    // does not match, because its third character is not a space.
    if (line.rfind("## ", 0) == 0) inSection = line == "## Settings";
    if (!inSection) continue;
    const bool indented = line.rfind("    ", 0) == 0;
    if (indented) {
      // The four spaces are README markup and not part of the settings. The line break is put back
      // because getline drops it.
      block += line.substr(4) + "\n";
      inBlock = true;
    } else if (inBlock) {
      // The first line without the indent ends the example, a blank one included, so later blocks
      // of the section are not mixed in.
      break;
    }
  }
  return block;
}

TEST(Settings, ReadmeExampleLoadsAsWritten) {
  const std::string example = readmeExample();
  ASSERT_FALSE(example.empty());
  const conf::Settings s = conf::parse(example);
  EXPECT_EQ(joined(s.problems), "");
  EXPECT_EQ(s.allow_domain, "bank.example");
  ASSERT_TRUE(s.key_pool);
  EXPECT_EQ(s.key_pool->size(), 1000u);
  EXPECT_EQ(s.session_key_head, "ATM");
  EXPECT_EQ(s.pinpad_readers, "Acme Pad*,*PIN Pad*");
}

TEST(Settings, PinPadReadersArePatternsOfReaderNames) {
  struct Case {
    const char* name;
    std::string lines;  // after the three settings every deployment has
    std::optional<std::string> value;
    std::string problems;
  } cases[] = {
      {"unset: no problem, the page decides", "", std::nullopt, ""},
      {"patterns trimmed, a comment dropped", "pinpad_readers =  Acme Pad* , ,Virtual PCD 00 0[1-3] # ours\n",
       "Acme Pad*,Virtual PCD 00 0[1-3]", ""},
      {"empty: no reader has a pad", "pinpad_readers =\n", "", ""},
      {"repeated: no reader has a pad", "pinpad_readers = *\npinpad_readers = Acme*\n", "",
       "line 5: pinpad_readers repeated (first on line 4); the setting is left empty\n"},
      {"malformed: no reader has a pad", "pinpad_readers = Acme\x7f*\n", "",
       "line 4: pinpad_readers must be printable characters only; until it is mended no reader counts as a PIN-pad "
       "reader\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const conf::Settings s = conf::parse(kGood + c.lines);
    EXPECT_EQ(s.pinpad_readers, c.value);
    EXPECT_EQ(joined(s.problems), c.problems);
  }
}

TEST(Settings, APinPadReaderIsOneThePatternsMatch) {
  conf::Settings s;
  EXPECT_TRUE(conf::isPinPadReader(s, "Virtual PCD 00 00"));  // unset
  s.pinpad_readers = "";
  EXPECT_FALSE(conf::isPinPadReader(s, "Virtual PCD 00 00"));
  s.pinpad_readers = "Acme Pad*,Virtual PCD 00 0[1-3]";
  struct Case {
    const char* reader;
    bool pad;
  } cases[] = {{"Acme Pad 2 00 00", true}, {"Virtual PCD 00 01", true}, {"Virtual PCD 00 00", false},
               {"Virtual PCD 00 01 ", false}, {"acme pad 2 00 00", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(conf::isPinPadReader(s, c.reader), c.pad) << c.reader;
}

TEST(Settings, CommentsAfterValuesAndInsideThePool) {
  const std::string pool = std::string(500, 'a') + " #" + std::string(498, 'b');
  const conf::Settings s = conf::parse("allow_domain = Bank.Example.  # ours\nkey_pool = " + pool +
                                         "   # the bank's\nsession_key_head = A#C\n");
  EXPECT_EQ(joined(s.problems), "");
  EXPECT_EQ(s.allow_domain, "bank.example");
  EXPECT_EQ(s.key_pool, pool);
  EXPECT_EQ(s.session_key_head, "A#C");
}

// The name becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces.
struct ProblemCase {
  const char* name;
  std::string text;
  std::string problem;  // the one problem expected
};

class SettingsProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(SettingsProblem, IsReportedByLineWithoutTheValue) {
  const conf::Settings s = conf::parse(GetParam().text);
  ASSERT_EQ(s.problems.size(), 1u) << joined(s.problems);
  EXPECT_EQ(s.problems[0], GetParam().problem);
  // No value of a key ever appears in a problem.
  EXPECT_EQ(s.problems[0].find("kkkk"), std::string::npos);
  EXPECT_EQ(s.problems[0].find("ATX"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsProblem,
    ::testing::Values(
        ProblemCase{"ShortPool", "allow_domain = a.b\nkey_pool = " + std::string(999, 'k') + "\nsession_key_head = ATM\n",
                    "line 2: key_pool must be exactly 1000 printable characters (this one has 999)"},
        ProblemCase{"LongHead", "allow_domain = a.b\nkey_pool = " + kPool + "\nsession_key_head = ATXX\n",
                    "line 3: session_key_head must be exactly 3 printable characters (this one has 4)"},
        ProblemCase{"TwoDomains", kGood + "allow_domain = evil.example\n",
                    "line 4: allow_domain repeated (first on line 1); the setting is left unset"},
        ProblemCase{"UnknownName", kGood + "alow_domain = bank.example\n", "line 4: unknown setting 'alow_domain' (did you mean allow_domain?)"},
        ProblemCase{"PoolPastedWithoutName", kGood + "kkkk=kkkk\n", "line 4: unknown setting (the known settings: allow_domain, key_pool, session_key_head, pinpad_readers, allow_origin)"},
        ProblemCase{"NotASetting", kGood + "kkkkkkkk\n", "line 4: not a setting (expected: name = value)"},
        ProblemCase{"DomainWithSpace", "allow_domain = bank example\nkey_pool = " + kPool + "\nsession_key_head = ATM\n",
                    "line 1: allow_domain must be one host name"},
        ProblemCase{"DomainWithEmptyLabel", "allow_domain = .bank.example\nkey_pool = " + kPool + "\nsession_key_head = ATM\n",
                    "line 1: allow_domain must be a host name (letters, digits, '-' and '.')"},
        ProblemCase{"Missing", "allow_domain = a.b\nkey_pool = " + kPool + "\n", "session_key_head is not set"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Exact origins: written as the bank likes, kept in one form; once given
// they are the rule and allow_domain may go; a wrong line lets no page pass.
TEST(Settings, AllowOriginListsExactOrigins) {
  const std::string keys = "key_pool = " + kPool + "\nsession_key_head = ATM\n";
  struct Case {
    std::string line;
    std::optional<std::string> value;
    std::string problem;
  } cases[] = {
      {"allow_origin = https://WebATM.Bank.Example/", "https://webatm.bank.example", ""},
      {"allow_origin = https://a.bank.example:443, https://b.bank.example:8443  # ours",
       "https://a.bank.example,https://b.bank.example:8443", ""},
      {"allow_origin = http://localhost:8080 https://[::1]", "http://localhost:8080,https://[::1]", ""},
      {"allow_origin = http://webatm.bank.example", "", "line 3: allow_origin must list origins"},
      {"allow_origin = https://webatm.bank.example/atm", "", "line 3: allow_origin must list origins"},
      {"allow_origin = webatm.bank.example", "", "line 3: allow_origin must list origins"},
      {"allow_origin = https://bank.example:99999", "", "line 3: allow_origin must list origins"},
      {"allow_origin = ,", "", "line 3: allow_origin names no origin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const conf::Settings s = conf::parse(keys + c.line + "\n");
    EXPECT_EQ(s.allow_origin, c.value);
    EXPECT_FALSE(s.allow_domain);
    if (c.problem.empty())
      EXPECT_EQ(joined(s.problems), "") << "no allow_domain is needed beside allow_origin";
    else
      EXPECT_EQ(joined(s.problems).rfind(c.problem, 0), 0u) << joined(s.problems);
  }
  EXPECT_EQ(conf::parse(kGood).allow_origin, std::nullopt);
}

TEST(Settings, RepeatedSettingIsUnset) {
  const conf::Settings s = conf::parse(kGood + "allow_domain = evil.example\n");
  EXPECT_FALSE(s.allow_domain);
  EXPECT_TRUE(s.key_pool);
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    dir_ = fs::path(::testing::TempDir()) / ("settings_test." + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  // The variable belongs to the whole process and would otherwise still point into the deleted
  // folder in later tests. With the error code argument, a failed removal does not throw.
  void TearDown() override {
    unsetenv("KELWEBATM_CONFIG");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(SettingsFile, FileProblems) {
  const fs::path missing = dir_ / "none.conf";
  setenv("KELWEBATM_CONFIG", missing.c_str(), 1);
  conf::Settings s = conf::readFile(conf::filePath());
  EXPECT_EQ(joined(s.problems), "no settings file (looked at: " + missing.string() + ")\n");

  s = conf::readFile(dir_.string());
  EXPECT_EQ(joined(s.problems), dir_.string() + " is a folder, not a settings file\n");

  const fs::path binary = dir_ / "binary.conf";
  std::ofstream(binary) << kGood << std::string("\0\x01\x02", 3);
  s = conf::readFile(binary.string());
  EXPECT_EQ(joined(s.problems), binary.string() + " is not a text file\n");
  EXPECT_FALSE(s.key_pool);

  const fs::path empty = dir_ / "empty.conf";
  std::ofstream{empty};
  s = conf::readFile(empty.string());
  EXPECT_EQ(joined(s.problems), "allow_domain is not set\nkey_pool is not set\nsession_key_head is not set\n");
  EXPECT_EQ(s.path, empty.string());
}

TEST_F(SettingsFile, LookupFallsBackToTheHomeFolderThenEtc) {
  unsetenv("KELWEBATM_CONFIG");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", dir_.c_str(), 1);
  const auto candidates = conf::candidatePaths();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], (dir_ / ".config/kel-webatm/plugin.conf").string());
  EXPECT_EQ(candidates[1], "/etc/kel-webatm/plugin.conf");
  fs::create_directories(dir_ / ".config/kel-webatm");
  std::ofstream(dir_ / ".config/kel-webatm/plugin.conf") << kGood;
  EXPECT_EQ(conf::filePath(), candidates[0]);
  setenv("HOME", savedHome.c_str(), 1);
  if (!savedXdg.empty()) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

TEST_F(SettingsFile, HandedInValuesStandForTheFileUntilTakenBack) {
  const fs::path file = dir_ / "plugin.conf";
  std::ofstream(file) << "allow_domain = file.example\n";
  setenv("KELWEBATM_CONFIG", file.c_str(), 1);
  conf::reload();
  conf::Settings given;
  given.allow_domain = "given.example";
  conf::useSettings(&given);
  EXPECT_EQ(conf::current().allow_domain, "given.example");
  EXPECT_TRUE(conf::current().problems.empty());  // nothing of the file's
  conf::useSettings(nullptr);
  EXPECT_EQ(conf::current().allow_domain, "file.example");
}

}  // namespace
