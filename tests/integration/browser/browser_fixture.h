// The browser tier's fixtures: a settings file shared with the test's bank
// side, browser-host runs with the pages folder mapped under the pages' URLs,
// and the default virtual card in "Virtual PCD 00 00".
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bank_side.h"
#include "host_run.h"
#include "testsupport.h"

namespace browser_tier {

namespace fs = std::filesystem;
using vcard::testsupport::TestCard;

// Goes into the settings file as session_key_head, which must have exactly three characters.
inline const char* const kHead = "KEL";

// The folder of a page's URL without user information:
// "https://user@Host:8443/dir/page.html?q" -> "https://Host:8443/dir/".
inline std::string folderPrefix(const std::string& url) {
  // The URL must contain "://", since the result of find is used unchecked.
  const size_t start = url.find("://") + 3;
  // With nothing after the host, find_first_of returns npos; min turns that into the URL's length,
  // so the path is empty and the result has no final slash.
  const size_t pathStart = std::min(url.find_first_of("/?#", start), url.size());
  std::string authority = url.substr(start, pathStart - start);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  const std::string path = url.substr(pathStart, url.find_first_of("?#", pathStart) - pathStart);
  return url.substr(0, start) + authority + path.substr(0, path.rfind('/') + 1);
}

inline std::string query(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string q;
  for (const auto& [k, v] : params) {
    q += q.empty() ? "?" : "&";
    q += k + "=";
    for (char c : v) {
      // Other bytes are escaped one by one: "a b" becomes "a%20b". Keys are written as they are,
      // so they must need no escaping.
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
    const char* base = std::getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/browser-tier.XXXXXX";
    // mkdtemp writes the final name over the X's, which is why it gets the string's own buffer.
    if (mkdtemp(dir.data()) == nullptr) return;
    settingsDir_ = dir;
    std::ofstream(settingsDir_ / "plugin.conf") << "# written by the browser-tier tests\n"
                                                 << "allow_domain = bank.example\n"
                                                 << "key_pool = " << bank_side::pool() << "\n"
                                                 << "session_key_head = " << kHead << "\n";
  }
  static void TearDownTestSuite() {
    // Passing an error_code keeps remove_all from throwing, so a failed clean-up does not disturb
    // the results.
    std::error_code ignored;
    if (!settingsDir_.empty()) fs::remove_all(settingsDir_, ignored);
  }

  // The module under test: the build's, or the installed one that
  // $KELWEBATM_PLUGIN_DIR names (the package test).
  static std::string pluginDir() {
    // The quoted name is the environment variable; the bare one is a macro holding the build's
    // folder, used when the variable is unset or empty.
    const char* installed = std::getenv("KELWEBATM_PLUGIN_DIR");
    return installed && *installed ? installed : KELWEBATM_PLUGIN_DIR;
  }

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display: set DISPLAY (Xvfb is enough)";
    // A module asked for through the environment must be there, so its absence fails the test; one
    // that was merely not built skips it.
    if (std::getenv("KELWEBATM_PLUGIN_DIR"))
      ASSERT_TRUE(fs::exists(fs::path(pluginDir()) / "libkelwebatm.so")) << "no module in " << pluginDir();
    else if (!fs::exists(fs::path(pluginDir()) / "libkelwebatm.so"))
      GTEST_SKIP() << "plug-in not built: " << pluginDir() << "/libkelwebatm.so";
    ASSERT_FALSE(settingsDir_.empty()) << "could not write the settings file";
  }

  // Opens the pages in one browser-host process, each URL's folder (and
  // each of alsoServed, for the frames the pages load) served from the pages folder.
  HostRun open(const std::vector<std::string>& urls, int timeoutSeconds = 20,
               const std::vector<std::string>& alsoServed = {}) {
    std::vector<std::string> args{"--plugin-dir", pluginDir(), "--timeout", std::to_string(timeoutSeconds)};
    std::set<std::string> mapped;
    std::vector<std::string> served = urls;
    served.insert(served.end(), alsoServed.begin(), alsoServed.end());
    for (const std::string& url : served) {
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

  static inline fs::path settingsDir_;
};

// The same with the default virtual card in "Virtual PCD 00 00".
class BrowserCardTier : public BrowserTier {
 protected:
  void SetUp() override {
    BrowserTier::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!vcard::testsupport::readerListed(vcard::testsupport::kReader0))
      GTEST_SKIP() << "pcscd does not list the vpcd readers: run under devkit/services/with-pcscd.sh";
    card_ = std::make_unique<TestCard>("default");
    ASSERT_TRUE(card_->insert()) << "the virtual card did not get into " << card_->readerName();
  }
  std::unique_ptr<TestCard> card_;
};

}  // namespace browser_tier
